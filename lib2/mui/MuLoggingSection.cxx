/*
 * Ties three radio buttons and an edit to the one "Log" parameter and shows where the log file
 * will be. refresh works out from the parameter's text which radio applies; changed goes the other
 * way and writes or unsets the parameter when a radio is picked. Both the shown path and the
 * folder opened by the button come from logFilePath, which recomputes path and problems on each
 * call. validatePaths is static and works on a dialog alone, so it can be used without a section.
 */
#include "lib2/mui/MuLoggingSection.h"

#include "lib1/loc/DisplayPath.h"
#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/os/SystemInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Logger_file.h"
#include "lib2/mui/MessageCatalogue.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuMessageBox.h"
#include "lib2/mui/MuStatic.h"

#include <cstring>
#include <string>

namespace mui {

  namespace {

    const MessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    const char* const pathParameters[] = {"LogDir", "LogFile"};

    // The parameter has to exist and be a string one; anything else is a programming error and
    // ends in the assertion.
    const plat::StringParameter& stringParameter(plat::Configuration* conf, const char* name) {
      auto* p = dynamic_cast<plat::StringParameter*>(conf->get(name));
      PLAT_ASSERT(p);
      return *p;
    }

  }

  // refresh recognises full logging by comparing with this exact text, so an equivalent value
  // written differently is shown as custom.
  const char* const MuLoggingSection::fullLogging = "*:file:100";

  MuLoggingSection::MuLoggingSection(MuConfigDialog* dialog, MuConfigSection* parent,
                                     const char* name, const char* title)
    : MuConfigSection(dialog, parent, name, title, 50) {
    logDefault = addKeyedRadio(layout, "logdefault", "mui_loggingsection_default", nullptr);
    logFull = addKeyedRadio(layout, "logfull", "mui_loggingsection_full", logDefault);
    logCustom = addKeyedRadio(layout, "logcustom", "mui_loggingsection_custom", logDefault);
    value = MuEdit::create(layout, "logvalue", nullptr);
    layout->setChildPolicy(value, MuLayout::Stretch, 1);
    value->setTooltip(tr("mui_loggingsection_value_tip"));
    // Kept in a member besides being added to sync, so that reloadValue can load this one edit
    // without refreshing the whole section.
    valueSync = new MuSyncEdit(value, "Log");
    sync.addSync(valueSync);
    fileInfo = MuStatic::create(layout, "logfile", nullptr, MuStatic::Detail);
    open = MuButton::create(layout, "open", tr("mui_loggingsection_open"));
    open->setTooltip(tr("mui_loggingsection_open_tip"));
    layout->setChildPolicy(open, MuLayout::Preferred | MuLayout::Start, 0);
  }

  // The returned pointer belongs to path and holds until the next call. Problems of an earlier
  // call are cleared first, so the list describes the latest attempt even when pathFrom throws.
  const char* MuLoggingSection::logFilePath() {
    plat::Configuration* conf = configuration();
    problems.clear();
    path = plat::String(
      plat::Logger_file::pathFrom(stringParameter(conf, "LogDir"), stringParameter(conf, "LogFile"), problems)
        .str());
    return path;
  }

  bool MuLoggingSection::validatePaths(MuConfigDialog* dialog) {
    plat::Configuration* conf = dialog->getConfiguration();
    if (!conf) return true;
    for (const char* name : pathParameters) {
      // Refusing a stored value would block every other change until the
      // user found where it lives.
      if (!dialog->changedSinceLoad(name)) continue;
      // This copy has to live as long as shown, which points into it and is used again in the
      // message.
      plat::String text = conf->get(name)->getValueStr();
      const char* shown = text.get() ? text.get() : "";
      try {
        // The expanded text is thrown away; the construction is done for the exception it raises
        // when the value cannot be expanded. The first such value ends the check, so one message
        // box appears at a time.
        plat::DString(shown, nullptr, true);
      } catch (const plat::Exception& e) {
        plat::DString message;
        loc::format(message, LOC_TRANSLATE_RAW("mui_loggingsection_unusable_value_fmt"),
                    {name, shown, e.str()});
        MuMessageBox box(dialog->getDialog(), message.str(), MuMessageBox::OkOnly | MuMessageBox::Error);
        box.run();
        return false;
      }
    }
    return true;
  }

  void MuLoggingSection::refresh() {
    MuConfigSection::refresh();
    plat::Configuration* conf = configuration();
    if (!conf) return;
    plat::ConfigParameter* log = conf->get("Log");
    plat::PriorityValues values = log->getValues();
    auto def = values.find(plat::DefaultPriority);
    plat::String now = log->getValueStr();
    for (MuCheck* r : {logDefault, logFull, logCustom}) r->setChecked(false);
    // Texts are compared, not priorities: a user's value equal to the default counts as default.
    // This test comes before the one for full logging, so a default of "*:file:100" also selects
    // the first radio.
    if (def != values.end() && strcmp(def->second, now) == 0)
      logDefault->setChecked(true);
    else if (strcmp(now, fullLogging) == 0)
      logFull->setChecked(true);
    else
      logCustom->setChecked(true);
    value->setEnabled(logCustom->isChecked());
    // A value that comes from policy cannot be changed here, so the radios show the state but are
    // locked.
    bool locked = log->getPriority() == plat::PolicyPriority;
    for (MuCheck* r : {logDefault, logFull, logCustom}) r->setLocked(locked);
    // An unset variable in LogDir or LogFile is the user's to see, not an
    // end of the program; a stored value passed over is named, so that the
    // user can find it.
    plat::DString info;
    try {
      const char* at = logFilePath();
      plat::DString shown = loc::displayPath(at, false);
      // Where the log already failed to open, it is not "to be created".
      std::string why = plat::Logger_file::problemAt(at);
      if (why.empty())
        loc::format(info, LOC_TRANSLATE_RAW("mui_loggingsection_outputinfo_fmt"), {shown.str()});
      else
        loc::format(info, LOC_TRANSLATE_RAW("mui_loggingsection_unwritable_fmt"),
                    {shown.str(), why.c_str()});
    } catch (const plat::Exception& e) {
      // The message is passed as an argument and not as the format, so a percent sign in it stays
      // plain text.
      info = plat::DString(plat::DString::Fmt(), "%s", e.str());
    }
    // Outside the try block, so that problems collected before an exception still appear, one per
    // line, above the path or error.
    std::string text;
    for (const std::string& problem : problems) text += problem + "\n";
    fileInfo->setText((text + info.str()).c_str());
    open->setShown(os::canOpenUrl());
  }

  // Called after a radio has changed the parameter, so that the edit shows the new value instead
  // of the text typed before.
  void MuLoggingSection::reloadValue(bool enabled) {
    valueSync->loadFrom(configuration());
    value->setEnabled(enabled);
  }

  void MuLoggingSection::changed(MuElement* element) {
    MuConfigSection::changed(element);
    plat::Configuration* conf = configuration();
    if (!conf) return;
    plat::ConfigParameter* log = conf->get("Log");
    // The radio that loses its check may report a change too; testing isChecked lets the newly
    // chosen one act alone.
    if (element == logDefault && logDefault->isChecked()) {
      // Both levels have to go, or a remaining one would still hide the default.
      log->unset(plat::PolicyPriority, false);
      log->unset(plat::PreferencePriority, false);
      reloadValue(false);
    } else if (element == logFull && logFull->isChecked()) {
      log->setParam(fullLogging, priority);
      reloadValue(false);
    } else if (element == logCustom && logCustom->isChecked()) {
      // Nothing is written here: the edit keeps the current value as a starting point, and a
      // refresh before it is altered picks the radio by that value again.
      value->setEnabled(true);
    }
  }

  void MuLoggingSection::activated(MuElement* element) {
    if (element != open) return;
    try {
      // A copy is cut, because path must keep the whole file name.
      plat::String file(logFilePath());
      char* slash = strrchr(file.buf(), '/');
      if (slash) *(slash == file.buf() ? slash + 1 : slash) = '\0';
      plat::DString url(plat::DString::Fmt(), "file://%s", file.get());
      os::openUrl(url.str());
    } catch (const plat::Exception& e) {
      fileInfo->setText(e.str());
    }
  }

}
