/*
 * Lists configuration parameters by name and value, narrows them by a filter, and edits the
 * selected one in a control suited to its type. setConfiguration collects the names in all,
 * applyFilter copies the matching ones to visible along with the list rows, and showSelected binds
 * one control to the selected parameter through sync. Later edits arrive in changed, which stores
 * them and then reads the parameter back to update the row, the help and the edit's colour. A row
 * number is also an index into visible, so the two must change together.
 */
#include "lib2/mui/MuParamEditor.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib2/mui/MessageCatalogue.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace mui {

  namespace {

    const MessageCatalogue texts;

    // Backgrounds of the bound edit: white while the parameter holds what was typed, the other
    // when it holds something else.
    const MuColour white{255, 255, 255};
    const MuColour refused{255, 90, 90};

    std::string lower(const char* text) {
      std::string s(text ? text : "");
      // tolower is undefined for negative values other than EOF, and char may be signed, hence the
      // detour through unsigned char.
      for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      return s;
    }

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    // A secret's edit holds the plain text; the parameter its stored form.
    class MuSyncSecret : public MuSync {
    public:
      // Neither pointer is owned. The codec is used without a null test, so showSelected creates
      // this binding when one is set and falls back to MuSyncEdit otherwise.
      MuSyncSecret(MuEdit* edit, const char* name, MuParamEditor::SecretCodec* codec)
        : MuSync(name), edit(edit), codec(codec) {}
      MuElement* control() override { return edit; }
      void load(plat::ConfigParameter* p) override {
        plat::String plain = codec->plainText(p);
        // Wipes the local plain text when the function is left, also by an exception.
        plat::WipeOnExit wipe{plain};
        edit->setText(plain.get() ? plain.get() : "");
      }
      void store(plat::ConfigParameter* p) override {
        plat::String typed = edit->getText();
        plat::WipeOnExit wipe{typed};
        codec->storePlainText(p, typed.get() ? typed.get() : "", plat::PreferencePriority);
      }

    private:
      MuEdit* edit;
      MuParamEditor::SecretCodec* codec;
    };

  }

  MuParamEditor::MuParamEditor(MuContainer* parent_) : parent(parent_) {
    filter = MuEdit::create(parent, "filter", tr("mui_parameditor_filter"));
    list = MuList::create(parent, "list", 1);
    // The ids 1 for the name and 2 for the value are the ones applyFilter and showValue pass to
    // setCell.
    list->addColumn(1, 0, tr("mui_parameditor_parameter_heading"), -1);
    list->addColumn(2, 0, tr("mui_parameditor_value_heading"), -1);
    // The parent may be another kind of container, in which case the list keeps its own size.
    if (MuLayout* box = dynamic_cast<MuLayout*>(parent))
      box->setChildPolicy(list, MuLayout::Fixed, Mui::scaled(320));
    title.reset(new MuLabelledItem(parent, "title", tr("mui_parameditor_name"), ""));
    value = MuLayout::create(parent, "value", MuLayout::Horizontal);
    const char* valueLabel = tr("mui_parameditor_value");
    choice = MuChoice::create(value, "choice", valueLabel);
    text = MuEdit::create(value, "text", valueLabel);
    numeric = MuEdit::create(value, "numeric", valueLabel);
    // Secrets are typed masked and never shown.
    secret = MuEdit::create(value, "secret", valueLabel, MuEdit::Password);
    binary.reset(new MuLabelledItem(value, "binary", valueLabel, tr("mui_parameditor_value_binary")));
    spacer = MuStatic::create(value, "spacer", nullptr);
    reset = MuButton::create(value, "default", tr("mui_parameditor_reset_btn"));
    priorityInfo.reset(new MuInfoFrame(parent, "priority"));
    desc = MuStatic::create(parent, "desc", nullptr, MuStatic::Detail);

    choice->setTooltip(tr("mui_parameditor_value_choice_tip"));
    text->setTooltip(tr("mui_parameditor_value_text_tip"));
    secret->setTooltip(tr("mui_parameditor_value_text_tip"));
    numeric->setTooltip(tr("mui_parameditor_value_numeric_tip"));
    reset->setTooltip(tr("mui_parameditor_reset_btn_tip"));

    // One label width for the name and every value control, so that the fields line up whichever
    // is shown. With labels of 60 and 48 pixels and a gap of 8 the column is 68.
    int column = std::max(title->getCaption()->preferredWidth(0), choice->labelWidth()) +
                 Mui::metrics().labelGap;
    title->setLabelWidth(column, -1);
    binary->setLabelWidth(column, -1);
    for (MuElement* e : {static_cast<MuElement*>(choice), static_cast<MuElement*>(text),
                         static_cast<MuElement*>(numeric), static_cast<MuElement*>(secret)})
      e->setLabelWidth(column);
    // Includes the label column, which leaves 200 scaled units for the field itself.
    int narrow = column + Mui::scaled(200);
    value->setChildPolicy(choice, MuLayout::Fixed | MuLayout::Centre, narrow);
    value->setChildPolicy(numeric, MuLayout::Fixed | MuLayout::Centre, narrow);
    value->setChildPolicy(text, MuLayout::Stretch | MuLayout::Centre, 1);
    value->setChildPolicy(secret, MuLayout::Stretch | MuLayout::Centre, 1);
    value->setChildPolicy(binary->getLayout(), MuLayout::Stretch | MuLayout::Centre, 1);
    // Takes up the free room beside a choice or number of fixed width, which pushes the reset
    // button to the far end.
    value->setChildPolicy(spacer, MuLayout::Stretch, 1);
    value->setChildPolicy(reset, MuLayout::Preferred | MuLayout::Centre, 0);
    numeric->setFilter(&numericFilter);
    parent->addObserver(this);
    // visible is still empty, so nothing counts as selected and the detail controls start hidden.
    showSelected();
  }

  // The controls belong to parent and can outlive this object, as in MuExpertSection, where the
  // layout is part of the base class. The observer and the filter, which point into this object,
  // therefore have to be taken out.
  MuParamEditor::~MuParamEditor() {
    sync.clear();
    parent->addObserver(this, false);
    numeric->setFilter(nullptr);
  }

  void MuParamEditor::setConfiguration(plat::Configuration* conf, bool includeAll,
                                       bool includeHidden) {
    configuration = conf;
    // Names are kept instead of parameter pointers; each use looks the parameter up in
    // configuration again.
    all.clear();
    plat::Configuration::Iterator it(conf, true);
    while (plat::ConfigParameter* p = it.next()) {
      // Binary parameters are left out together with the advanced ones, and names with a leading
      // underscore have a switch of their own.
      if (!includeAll && (p->isAdvanced() || p->isBinary())) continue;
      if (!includeHidden && p->getName()[0] == '_') continue;
      all.emplace_back(p->getName());
    }
    std::sort(all.begin(), all.end(), [](const plat::String& a, const plat::String& b) {
      return strcasecmp(a, b) < 0;
    });
    // The rows have to be in place first, because showSelected reads the selection and visible.
    applyFilter();
    showSelected();
  }

  void MuParamEditor::applyFilter() {
    // The list keeps a row number, not a parameter: the selected parameter
    // is found again in the new rows, or nothing is selected.
    int row = list->getSelected();
    // Taken before visible is cleared below. If "LogFile" was row 2 and the filter becomes "file",
    // it is found again at row 0 when no earlier name matches.
    plat::String kept(row >= 0 && row < static_cast<int>(visible.size()) ? visible[row].get() : nullptr);
    int keptRow = -1;
    std::string pattern = lower(filter->getText());
    list->clear();
    visible.clear();
    for (const plat::String& name : all) {
      // Matches anywhere in the name and ignores case: "dir" finds "LogDir". An empty filter
      // matches every name.
      if (lower(name).find(pattern) == std::string::npos) continue;
      visible.emplace_back(name.get());
      // Appended in step with visible, which keeps row and index equal.
      row = list->rowCount();
      list->insertRow(row);
      list->setCell(row, 1, name);
      if (!kept.isNull() && strcmp(kept, name) == 0) keptRow = row;
      if (plat::ConfigParameter* p = configuration ? configuration->find(name) : nullptr)
        showValue(row, p);
    }
    list->setSelected(keptRow);
  }

  void MuParamEditor::showValue(int row, plat::ConfigParameter* p) {
    if (p->isBool())
      list->setCell(row, 2, tr(p->getInt() ? "mui_parameditor_value_choice_true"
                                           : "mui_parameditor_value_choice_false"));
    else if (p->isBinary())
      list->setCell(row, 2, tr("mui_parameditor_value_binary_placeholder"));
    else
      list->setCell(row, 2, p->getShownValueStr());
  }

  // Null without a configuration or a valid selection, and also when find no longer knows the
  // name.
  plat::ConfigParameter* MuParamEditor::selectedParameter() {
    int row = list->getSelected();
    if (!configuration || row < 0 || row >= static_cast<int>(visible.size())) return nullptr;
    return configuration->find(visible[row]);
  }

  void MuParamEditor::showSelected() {
    // The old binding goes before the controls are refilled, so that their changes cannot be
    // stored in the parameter selected before.
    sync.clear();
    boundEdit = nullptr;
    for (MuElement* e : {static_cast<MuElement*>(choice), static_cast<MuElement*>(text),
                         static_cast<MuElement*>(numeric), static_cast<MuElement*>(secret),
                         static_cast<MuElement*>(binary->getLayout())})
      e->setShown(false);
    int row = list->getSelected();
    bool selected = configuration && row >= 0 && row < static_cast<int>(visible.size());
    title->getLayout()->setShown(selected);
    reset->setShown(selected);
    desc->setShown(selected);
    if (!selected) {
      priorityInfo->setShown(false);
    } else {
      plat::ConfigParameter* p = configuration->find(visible[row]);
      PLAT_ASSERT(p);
      title->getValue()->setText(p->getName());
      desc->setText(p->getDescription());
      MuSync* binding = nullptr;
      bool spaced = true;
      if (p->isEnum()) {
        choice->clear();
        // The names end with a null pointer, and each item's id is its position in the array.
        const char* const* names = static_cast<plat::EnumParameter*>(p)->getNames();
        for (int i = 0; names[i]; i++) choice->setItem(i, names[i]);
        binding = new MuSyncChoice(choice, p->getName());
        choice->setShown(true);
      } else if (p->isBool()) {
        choice->clear();
        // True is listed first, but the ids remain the numbers that the binding maps to "0" and
        // "1".
        choice->setItem(1, tr("mui_parameditor_value_choice_true"));
        choice->setItem(0, tr("mui_parameditor_value_choice_false"));
        binding = new MuSyncChoiceMapped(choice, p->getName(), {{0, "0"}, {1, "1"}});
        choice->setShown(true);
      } else if (p->isInt()) {
        auto* ip = static_cast<plat::IntParameter*>(p);
        // The range is set before sync.refresh loads the edit, so the filter does not judge the
        // new number by the previous parameter's limits.
        numericFilter.minimum = ip->getMinimum();
        numericFilter.maximum = ip->getMaximum();
        boundEdit = numeric;
      } else if (p->isString()) {
        boundEdit = p->isSecret() ? secret : text;
        spaced = false;
      } else {
        // Shown as a placeholder without a binding, so a binary value cannot be edited here.
        binary->getLayout()->setShown(true);
        spaced = false;
      }
      // boundEdit is null for choices and binary values, which skip both branches. A secret
      // without a codec is bound like plain text, though still in the masked edit.
      if (boundEdit == secret && secretCodec) {
        binding = new MuSyncSecret(secret, p->getName(), secretCodec);
      } else if (boundEdit) {
        binding = new MuSyncEdit(boundEdit, p->getName());
      }
      if (boundEdit) {
        boundEdit->setBackground(white);
        boundEdit->setShown(true);
      }
      // Text, secret and binary fields stretch by themselves, so the spacer would take half of
      // their room.
      spacer->setShown(spaced);
      if (binding) sync.addSync(binding);
      showHelp(p);
      // Loads the control, and so has to follow addSync.
      sync.refresh(configuration);
      showValue(row, p);
    }
    // Showing and hiding controls changes the size needed, so the container around parent has to
    // adapt as well.
    parent->layoutChildren();
    if (MuElement* grand = parent->getParent()) grand->updateLayout();
  }

  // Sets the info line and decides whether reset is available. Policy takes precedence over a
  // user's value, and reset is enabled for a changed value without policy.
  void MuParamEditor::showHelp(plat::ConfigParameter* p) {
    bool policy = false, modified = false;
    if (p->getPriority() != plat::DefaultPriority) {
      plat::PriorityValues values = p->getValues();
      policy = values.count(plat::PolicyPriority) != 0;
      auto preference = values.find(plat::PreferencePriority);
      auto def = values.find(plat::DefaultPriority);
      // A preference equal to the default does not count as modified: with default "5", a stored
      // "5" leaves reset disabled, while "7" enables it. Without any default each preference
      // counts.
      modified = preference != values.end() &&
                 (def == values.end() || strcmp(preference->second, def->second) != 0);
    }
    if (policy) {
      priorityInfo->show(MuInfoFrame::Locked, tr(modified ? "mui_parameditor_help_policy_overridden"
                                                          : "mui_parameditor_help_policy"));
      reset->setEnabled(false);
    } else if (modified) {
      priorityInfo->show(MuInfoFrame::Preference, tr("mui_parameditor_help_user"));
      reset->setEnabled(true);
    } else {
      priorityInfo->show(MuInfoFrame::Default, tr("mui_parameditor_help_default"));
      reset->setEnabled(false);
    }
  }

  void MuParamEditor::changed(MuElement* element) {
    if (element == list) {
      showSelected();
    } else if (element == filter) {
      // The details and the binding follow the list, or a value typed next
      // would reach a parameter no longer selected.
      applyFilter();
      showSelected();
    } else if (configuration && (element == choice || element == text || element == numeric ||
                                 element == secret)) {
      // Stores first; everything below reads the parameter back to see what it made of the input.
      sync.controlChanged(configuration, element);
      plat::ConfigParameter* p = selectedParameter();
      if (boundEdit && p) {
        plat::String now = editedText(p);
        plat::String shown = boundEdit->getText();
        plat::String typed = p->withSecretPartRestored(shown);
        plat::WipeOnExit wipeNow{now}, wipeShown{shown}, wipeTyped{typed};
        // If 500 is typed and the parameter still holds 5, the texts differ and the edit is
        // coloured. Null and empty count as the same.
        bool same = strcmp(now.get() ? now.get() : "", typed.get() ? typed.get() : "") == 0;
        boundEdit->setBackground(same ? white : refused);
      }
      if (p) {
        // A parameter was found, so the selected row is valid.
        showValue(list->getSelected(), p);
        showHelp(p);
      }
    }
  }

  // Returns the value in the form the edit holds: plain text for a secret with a codec. Comparing
  // the stored form with the typed text would make a correct entry look refused.
  plat::String MuParamEditor::editedText(plat::ConfigParameter* p) {
    if (p->isSecret() && secretCodec) return secretCodec->plainText(p);
    return p->getValueStr();
  }

  void MuParamEditor::activated(MuElement* element) {
    if (element != reset) return;
    plat::ConfigParameter* p = selectedParameter();
    if (!p) return;
    // Both levels are removed so that the default shows through; showSelected then reloads the
    // control, the help and the list cell.
    p->unset(plat::PolicyPriority, false);
    p->unset(plat::PreferencePriority, false);
    showSelected();
  }

  // The base class is built first, so getLayout can already serve as the editor's parent. The
  // codec may follow later because nothing is selected during construction.
  MuExpertSection::MuExpertSection(MuConfigDialog* dialog, const char* name, const char* title,
                                   MuParamEditor::SecretCodec* secretCodec)
    : MuConfigSection(dialog, nullptr, name, title, 100), editor(getLayout()) {
    editor.setSecretCodec(secretCodec);
  }

  void MuExpertSection::refresh() {
    MuConfigSection::refresh();
    // Leaves out advanced, binary and underscore parameters. Names are collected anew each time,
    // and applyFilter keeps the selection by name.
    editor.setConfiguration(configuration(), false, false);
  }

}
