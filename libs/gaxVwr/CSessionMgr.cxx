#include "libs/gaxVwr/CSessionMgr.h"

#include "lib1/io/Io.h"
#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/ProcessTitle.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Utf8.h"
#include "lib2/qnutil/ProductInfo.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/tx/CDesktopX11.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

namespace gaxVwr {

  namespace {

    plat::LogWriter vlog("CSessionMgr");

    const bool translationsRegistered =
      (plat::registerTranslations(), registerTranslations(), true);

    // The word sets a secret, or names one before a word that would be its
    // value; or it gives a value with a secret part, or names a parameter
    // before such a value. A name alone holds nothing secret, and may be a
    // host's.
    bool carriesSecret(const plat::Configuration* options, const char* const* word) {
      const char* eq = strchr(*word, '=');
      if (!eq && !word[1]) return false;
      size_t start, length;
      return options->isSecretArg(*word) ||
             options->findSecretPart(*word, eq ? eq + 1 : word[1], start, length);
    }

    // A word as process lists may show it: the secret part of a value that
    // the word before names a parameter for, whatever the word holds (an
    // '=' too), or of a value it gives itself, as dots.
    plat::String shownWord(const plat::Configuration* options, const plat::String* word,
                           const plat::String* before) {
      plat::String shown(word->get());
      const char* eq = strchr(shown.get(), '=');
      size_t start, length;
      if (before && !strchr(before->get(), '=') &&
          options->findSecretPart(before->get(), shown.get(), start, length))
        memset(shown.buf() + start, '.', length);
      else if (eq && options->findSecretPart(shown.get(), eq + 1, start, length))
        memset(shown.buf() + (eq + 1 - shown.get()) + start, '.', length);
      return shown;
    }

    void printWrapped(const char* text, int width, int indent) {
      plat::DString line;
      line.append(text);
      line.wrap(width, indent);
      printf("%s\n", line.str());
    }

  }

  plat::WipedStringList optionWords;
  std::unique_ptr<io::Io> listenerChildIo;

  plat::BoolParameter connectInParallel(
    "ConnectInParallel",
    "Behavior when multiple servers are specified on the command line.  If true then "
    "connect to all servers in parallel.  If false then try connecting to each of the given "
    "servers in turn, stopping when one of the connections succeeds.",
    false, true);

  struct CSessionMgr::Record {
    ~Record() {
      session.reset();
      desktop.reset();
    }
    std::unique_ptr<vwr::CDesktop> desktop;
    std::unique_ptr<vwr::CSession> session;
  };

  CSessionMgr::CSessionMgr(vwr::CConnOptions* options_, Callback* callback_)
    : options(options_), callback(callback_), nextHost(0), startedFromWindow(false) {}

  CSessionMgr::~CSessionMgr() {
    hosts.clear();
    // Sessions go without asking their modules or telling the features.
    records.clear();
  }

  vwr::CDesktop* CSessionMgr::createDesktop() { return new vwr::CDesktopX11(); }

  void CSessionMgr::takeArgs(plat::WipedStringList words, const char* const* shown) {
    argWords = std::move(words);
    // Judged on the texts: a word turned to dots names nothing.
    std::vector<bool> secret(argWords.size(), false);
    for (size_t i = 0; i < argWords.size(); i++) {
      if (!options->isSecretArg(argWords[i].get())) continue;
      // Given as "name=value" the whole word, after a name alone the next
      // word, whatever it turns out to be.
      size_t value = strchr(argWords[i].get(), '=') ? i : i + 1;
      if (value < argWords.size()) secret[value] = true;
    }
    for (size_t i = 0; i < argWords.size(); i++) {
      if (secret[i]) {
        os::hideArgument(shown[i]);
        continue;
      }
      plat::String text = shownWord(options, &argWords[i], i > 0 ? &argWords[i - 1] : nullptr);
      plat::WipeOnExit wipe{text};
      os::showArgument(shown[i], text.get());
    }
  }

  void CSessionMgr::processArgs(const char* const* args) {
    plat::WipedStringList words;
    for (const char* const* word = args; *word; word++) words.emplace_back(*word);
    takeArgs(std::move(words), args);
    processArgs();
  }

  void CSessionMgr::processArgs() {
    {
      plat::WipedStringList words(std::move(argWords));
      std::vector<const char*> list;
      for (const plat::String& w : words) list.push_back(w.get());
      list.push_back(nullptr);
      bool readingOptions = true;
      for (const char* const* cursor = list.data(); *cursor; cursor++) {
        if (readingOptions && strcmp(*cursor, "--") == 0) {
          readingOptions = false;
          continue;
        }
        if (readingOptions && processArg(cursor)) {
          for (feature::Feature* f : getFeatures())
            static_cast<vwr::CFeature*>(f)->argHandled(cursor);
          continue;
        }
        // A secret setting in a host's place, after "--" too: taken for
        // hosts, its words would be shown, looked up and logged.
        if (carriesSecret(options, cursor)) refuse(cursor);
        hosts.emplace_back(*cursor);
      }
    }
    // The copies are wiped: a feature may run for the process's life here.
    for (feature::Feature* f : getFeatures())
      static_cast<vwr::CFeature*>(f)->argsProcessed(hosts);
  }

  bool CSessionMgr::processArg(const char* const*& cursor) {
    for (feature::Feature* f : getFeatures())
      if (static_cast<vwr::CFeature*>(f)->handleArg(cursor)) return true;

    if (plat::Configuration::isHelpArg(*cursor)) {
      const char* next = cursor[1];
      if (next && strcasecmp(next, "xml") == 0) {
        qnutil::printParametersXml(options);
        exit(1);
      }
      usage(next && strcasecmp(next, "all") == 0);
    }

    const char* const* first = cursor;
    if (options->processArg(cursor)) {
      for (const char* const* w = first; w <= cursor; w++) optionWords.emplace_back(*w);
      return true;
    }

    // A refused secret is never taken for a host name, which would show it.
    if ((*cursor)[0] == '-' || carriesSecret(options, cursor)) refuse(cursor);
    return false;
  }

  void CSessionMgr::refuse(const char* const* word) { throw options->refuseArgument(*word, true); }

  void CSessionMgr::usage(bool all) {
    // The log files' banner: its signs in ASCII, already wrapped.
    const char* banner = qnutil::productInfo.banner.str();
    if (*banner) printf("%s\n", banner);
    printf("\n");

    const char* label = PLAT_TEXT("plat_usage_label");
    int labelWidth;
    {
      loc::LocaleSetter setter(nullptr);
      labelWidth = plat::utf8DisplayWidth(label);
    }
    printf("%s %s [OPTION...]\n", label, os::AppInfo::app());
    printf("%*s%s [OPTION...] COMMAND\n\n", labelWidth + 1, "", os::AppInfo::app());

    printf("%s\n", LOC_TRANSLATE("gaxVwr_usage_commands_list"));
    plat::DString host(plat::DString::Fmt(), "  HOST[:DISPLAY]          %s",
                       LOC_TRANSLATE("gaxVwr_usage_host"));
    printWrapped(host.str(), 79, 26);
    plat::DString help(plat::DString::Fmt(), "  -h[elp] [all]           %s",
                       PLAT_TEXT("plat_usage_help"));
    printWrapped(help.str(), 80, 26);
    fflush(stdout);
    for (feature::Feature* f : getFeatures())
      static_cast<vwr::CFeature*>(f)->printCommandUsage(std::cout, all);
    std::cout.flush();

    printf("\n%s\n", PLAT_TEXT("plat_configuration_option_usage_with_extra"));
    fflush(stdout);
    for (feature::Feature* f : getFeatures())
      static_cast<vwr::CFeature*>(f)->printOptionUsage(std::cout, all);
    std::cout.flush();
    printf("\n");

    options->printUsage(all, true);
    fflush(stdout);
    exit(0);
  }

  void CSessionMgr::takeNextHost() {
    const char* host = hosts[nextHost++].get();
    if (!options->host.get() || strcmp(options->host.get(), host) != 0)
      options->host = plat::String(host);
  }

  void CSessionMgr::start() {
    nextHost = 0;
    if (hosts.empty()) {
      newSession();
    } else if (connectInParallel) {
      while (nextHost < hosts.size()) {
        takeNextHost();
        newSession();
      }
    } else {
      takeNextHost();
      newSession();
    }
  }

  void CSessionMgr::newSession() {
    options->logValues();

    std::shared_ptr<Record> record(new Record());
    record->desktop.reset(createDesktop());
    record->session.reset(new vwr::CSession(this, record->desktop.get(), options));
    vwr::CSession* session = record->session.get();

    plat::DString title;
    loc::format(title, LOC_TRANSLATE_RAW("gaxVwr_window_title"), {"%.240S"});
    session->titleFormat = plat::String(title.str());

    addSession(session, true);
    records.push_back(record);
    startedFromWindow = !options->host.get() && !listenerChildIo;
    session->start(listenerChildIo.release(), true);
  }

  void CSessionMgr::sessionClosing(vwr::CSession*) { startedFromWindow = false; }

  void CSessionMgr::closeRequested(vwr::CSession* session) {
    if (session->isConnected() || !startedFromWindow)
      session->close(true);
    else
      session->start(nullptr, true);
  }

  void CSessionMgr::sessionEnded(vwr::CSession* session) {
    bool connected = session->connectedOnce;
    addSession(session, false);
    // The record may be the session's last owner; keep it until the list
    // no longer refers to it.
    std::shared_ptr<Record> ended;
    auto it = std::find_if(records.begin(), records.end(),
                           [session](const std::shared_ptr<Record>& r) {
                             return r->session.get() == session;
                           });
    if (it != records.end()) {
      ended = *it;
      records.erase(it);
    }
    ended.reset();

    if (nextHost < hosts.size() && !connected) {
      takeNextHost();
      newSession();
    } else if (records.empty() && callback) {
      callback->allSessionsEnded();
    }
  }

}
