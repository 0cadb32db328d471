/*
 * Prepares the process before the program's real work: identity, home directory, configuration
 * paths, translations, product texts, logging and finally the stored configuration.
 * initApplication runs these steps in an order that matters, since later ones use the paths and
 * names set by earlier ones. The results go into process-wide state, such as the os directories,
 * the global configuration and qnutil::productInfo. The product texts are built again whenever the
 * Locale parameter reports a change.
 */
#include "libs/product/Application.h"

#include "lib1/loc/Localize.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/os/SystemInfo.h"
#include "lib1/os/UserInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Logger_file.h"
#include "lib1/plat/Path.h"
#include "lib2/http/UserAgent.h"
#include "lib2/qnutil/ConfigStoreFile.h"
#include "lib2/qnutil/ProductInfo.h"
#include "libs/product/Messages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace product {

  static plat::LogWriter vlog("Application");
  // The variable exists for its initialiser, which registers the translations during static
  // initialisation.
  static const bool messagesRegistered = (registerTranslations(), true);

  namespace {

    const char company[] = "Quennet";
    const char pathComponent[] = "zor";
    const char releaseNumber[] = "1.0.0";
    const char revision[] = "1";
    const char homePage[] = "https://www.quennet.example/";
    const char acknowledgementsFormat[] = "https://www.quennet.example/zor/%.3s/acknowledgements.html";

    const char* text(const char* key) { return LOC_TRANSLATE(key); }

    // The parameter must already exist, as the result of get is used unchecked. DefaultPriority
    // marks the value as a default, apart from the preferences and policies that loadConfiguration
    // loads.
    void setGlobal(const char* name, const char* value) {
      plat::Configuration::global()->get(name)->setParam(value, plat::DefaultPriority);
    }

    // The product texts are translated when they are built, so a new locale shows in them only
    // after a rebuild.
    class LocaleFollower : public plat::ParameterChangedCallback {
    public:
      void parameterChanged(plat::ConfigParameter*, int) override { initProductInfo(); }
    };

    // Created on first use and returned by reference, so that loadConfiguration can fill it in and
    // later calls find the same store.
    std::unique_ptr<qnutil::ConfigStoreFile>& store() {
      static std::unique_ptr<qnutil::ConfigStoreFile> theStore;
      return theStore;
    }

  }

  // Can be called repeatedly: each call replaces the earlier texts with ones in the current
  // language.
  void initProductInfo() {
    plat::DString release(plat::DString::Fmt(), "%s (r%s)", releaseNumber, revision);
    plat::DString build(plat::DString::Fmt(), "%s %s %s (%s)", os::AppInfo::displayName(),
                        release.str(), "x64", __DATE__ " " __TIME__);
    std::string line = build.str();
    // __DATE__ pads a day below 10 with a space, as in "Jan  5". Erasing one space of a pair until
    // no pair is left also shortens longer runs.
    for (size_t at; (at = line.find("  ")) != std::string::npos;) line.erase(at, 1);
    // The format keeps the first three characters of the release, so "1.0.0" becomes "1.0" in the
    // address.
    plat::DString ack(plat::DString::Fmt(), acknowledgementsFormat, releaseNumber);
    plat::DString about(plat::DString::Fmt(), "%s\n\n%s\n\n%s\n\n%s", text("product_copyright"),
                        text("product_trademarks"), text("product_patents"),
                        text("product_info_marked_up"));
    plat::DString banner(plat::DString::Fmt(), "%s\n%s\n%s\n%s\n%s\n%s\n%s", line.c_str(),
                         text("product_copyright"), text("product_trademarks"),
                         text("product_patents"), text("product_further_info"),
                         text("product_ack_intro"), ack.str());
    qnutil::ProductInfo& info = qnutil::productInfo;
    info.version = plat::String(release.str());
    appVersionText = plat::String(release.str());
    info.webAddress = plat::String(homePage);
    info.ackAddress = plat::String(ack.str());
    // The line is appended below, so without this a second call would add to the old one.
    info.productLine.clear();
    info.productLine.append(line.c_str());
    info.aboutText = std::move(about);
    info.bannerSource = std::move(banner);
    // Comes last, once the new banner source is in place.
    qnutil::setLogBanner();
  }

  // A null appName means the program is named after its executable. Throws when that executable
  // cannot be found.
  void initApplication(const char* programPath, const char* appName, const char* displayNameKey,
                       const char* logDefault, bool enableFileLogging, bool loadConfig) {
    // Without appName the raw program path serves as the name until the executable has been
    // located; its base name then replaces it.
    os::AppInfo::set(appName ? appName : programPath, company, pathComponent, displayNameKey,
                     nullptr);
    loc::Localize::instance().start(plat::StringList());

    os::setProgramPath(programPath);
    plat::String program = os::programPath(nullptr, false, false);
    if (program.isNull()) throw plat::Exception("Error: could not find program executable");
    if (!appName) os::AppInfo::setApp(plat::baseName(program.get(), ".exe").get());

    bool root = geteuid() == 0;
    // Root gets the home directory of its own account even when HOME is set, since the variable
    // may still name the user who started the program. This must come before the paths below,
    // which are built on $HOME.
    if (!getenv("HOME") || root) {
      os::UserInfo user;
      user.lookup(nullptr, geteuid());
      os::setEnv("HOME", user.pw.pw_dir);
    }

    os::systemConfigDir = plat::String("/etc/zor");
    plat::DString userDir(plat::DString(plat::DString::Fmt(), "$HOME/.%s", pathComponent).str(),
                          nullptr, false);
    os::userConfigDir = plat::String(userDir.str());
    // For a program named "viewer" the preference file is $HOME/.zor/config.d/viewer.
    plat::DString prefDir(plat::DString::Fmt(), "%s/config.d", userDir.str());
    os::userPreferenceDir = plat::String(prefDir.str());
    plat::DString prefFile(plat::DString::Fmt(), "%s/%s", prefDir.str(), os::AppInfo::app());
    os::userPreferenceFile = plat::String(prefFile.str());

    plat::StringList translationDirs;
    translationDirs.emplace_back(os::systemConfigDir.get());
    plat::String programDir = plat::dirName(program.get());
    if (plat::isAbsolutePath(pathComponent)) {
      translationDirs.emplace_back(pathComponent);
    } else {
      // Avoids a double slash: "/usr/bin" gives "/usr/bin/zor", while "/" gives "/zor".
      size_t n = strlen(programDir.get());
      bool slash = n > 0 && programDir.get()[n - 1] == '/';
      plat::DString dir = slash ? plat::DString(plat::DString::Fmt(), "%s%s", programDir.get(), pathComponent)
                                : plat::DString(plat::DString::Fmt(), "%s%c%s", programDir.get(), '/',
                                                pathComponent);
      translationDirs.emplace_back(dir.str());
    }

    plat::DString logDir(plat::DString::Fmt(), "$HOME/.%s", pathComponent);
    setGlobal("LogDir", root ? "/var/log" : logDir.str());

    // The preference directory lies inside this one, so this one is made first.
    plat::mkDir(os::userConfigDir.get(), true, true);
    plat::mkDir(os::userPreferenceDir.get(), true, true);

    loc::Localize::instance().setSearchPath(translationDirs);

    // Static because the parameter keeps a pointer to it after this function returns. The flag
    // below stops a second call from registering it twice.
    static LocaleFollower follower;
    static bool following = false;
    if (!following) {
      if (plat::ConfigParameter* locale = plat::Configuration::global()->find("Locale"))
        locale->addCallback(&follower);
      following = true;
    }
    // Follows setSearchPath, so the texts are looked up with the translation directories known.
    initProductInfo();

    plat::DString logFile(plat::DString::Fmt(), "%s.log", os::AppInfo::app());
    setGlobal("LogFile", logFile.str());
    plat::Logger_file::initStderr(os::AppInfo::app());
    plat::Logger_file::initFile(os::AppInfo::app());
    // File logging stays off until the configuration has been loaded, so that it starts with the
    // loaded settings.
    plat::Logger_file::enableFileLog(false);
    setGlobal("Log", logDefault ? logDefault : "*:stderr:10");

    // Loaded after the log defaults are set, so the stored settings are applied on top of them.
    if (loadConfig) loadConfiguration(nullptr);
    if (enableFileLogging) plat::Logger_file::enableFileLog(true);
  }

  // A null conf means the global configuration. Preferences and policies are read by the same
  // store, in that order, each under its own priority.
  void loadConfiguration(plat::Configuration* conf) {
    if (!store()) store().reset(new qnutil::ConfigStoreFile());
    plat::Configuration* target = conf ? conf : plat::Configuration::global();
    store()->load(plat::PreferencePriority, target);
    store()->load(plat::PolicyPriority, target);
  }

}
