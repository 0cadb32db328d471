/*
 * Keeps an ordered list of configuration file paths per priority and reads or edits settings files
 * through plat::FileConfig. The constructor fills the lists from the directories known at that
 * moment, so a directory set afterwards is not picked up; load then walks one list in order.
 * Saving bypasses the lists: each change asks preferenceFile for the user's path, which must be
 * set by then, though loading does without it.
 */
#include "lib2/qnutil/ConfigStoreFile.h"

#include "lib1/os/AppInfo.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib2/plat/FileConfig.h"

#include <cerrno>

namespace {

  const char* preferenceFile() {
    PLAT_ASSERT(!os::userPreferenceFile.isNull());
    return os::userPreferenceFile.get();
  }

  // Preference files hold what the user chose, proxy and server names
  // among it: a new one is private from the start. A rewrite keeps the
  // bits of the file it replaces.
  bool isNewFile(const char* path) { return !plat::pathExists(path); }

}

namespace qnutil {

  ConfigStoreFile* ConfigStoreFile::instance = nullptr;

  ConfigStoreFile::ConfigStoreFile() {
    plat::String programDir = os::programDir(nullptr, false, false);
    if (!programDir.isNull()) {
      plat::DString base(plat::DString::Fmt(), "%s/%s", programDir.get(), os::AppInfo::pathComponent());
      addFiles(plat::PreferencePriority, plat::DString(plat::DString::Fmt(), "%s/config.d", base.str()).str(), true);
      addFiles(plat::PolicyPriority, plat::DString(plat::DString::Fmt(), "%s/policy.d", base.str()).str(), false);
    }
    if (!os::systemConfigDir.isNull()) {
      const char* system = os::systemConfigDir.get();
      addFiles(plat::PreferencePriority, plat::DString(plat::DString::Fmt(), "%s/config.d", system).str(), true);
    }
    if (!os::userConfigDir.isNull()) {
      const char* user = os::userConfigDir.get();
      addFiles(plat::PreferencePriority, plat::DString(plat::DString::Fmt(), "%s/config.d", user).str(), false);
    }
    // Policy paths have a list of their own, so coming after the user's directory does not rank
    // them against preferences; within that list they follow the program's.
    if (!os::systemConfigDir.isNull()) {
      const char* system = os::systemConfigDir.get();
      addFiles(plat::PolicyPriority, plat::DString(plat::DString::Fmt(), "%s/policy.d", system).str(), false);
    }
    instance = this;
  }

  // A store built later has taken over instance, and destroying an older one must not clear it.
  ConfigStoreFile::~ConfigStoreFile() {
    if (instance == this) instance = nullptr;
  }

  // With dir "/d/config.d", app() "viewer" and withCustom set, this appends /d/config.d/common,
  // /d/config.d/common.custom and /d/config.d/viewer, whether or not they exist.
  void ConfigStoreFile::addFiles(int priority, const char* dir, bool withCustom) {
    plat::StringList& list = fileSets[priority];
    list.push_back(plat::String(plat::DString(plat::DString::Fmt(), "%s/common", dir).str()));
    if (withCustom)
      list.push_back(plat::String(plat::DString(plat::DString::Fmt(), "%s/common.custom", dir).str()));
    list.push_back(plat::String(plat::DString(plat::DString::Fmt(), "%s/%s", dir, os::AppInfo::app()).str()));
  }

  void ConfigStoreFile::load(int priority, plat::Configuration* conf) {
    // find, unlike operator[], adds no empty list for a priority without files.
    auto set = fileSets.find(priority);
    if (set == fileSets.end()) return;
    if (!conf) conf = plat::Configuration::global();
    for (const plat::String& path : set->second) {
      try {
        plat::FileConfig::read(conf, path, priority);
      } catch (const plat::SystemException& e) {
        // Only absence is tolerated: any other failure ends the load, and later paths stay unread.
        if (e.error == ENOENT) continue;
        throw plat::ExceptionFmt("Error reading %s: %s", path.get(), e.str());
      } catch (const plat::Exception& e) {
        throw plat::ExceptionFmt("Error reading %s: %s", path.get(), e.str());
      }
    }
  }

  void ConfigStoreFile::saveChanged(const plat::Configuration* conf, const plat::Configuration* reference) {
    const char* path = preferenceFile();
    // isNewFile runs before the call it is an argument of, so it reports the state before the
    // write creates the file.
    plat::FileConfig::saveChanged(conf, path, reference, isNewFile(path));
  }

  void ConfigStoreFile::saveParameter(const plat::ConfigParameter* parameter) {
    const char* path = preferenceFile();
    plat::FileConfig::setEntry(path, parameter->getName(), parameter->getValueStr(), isNewFile(path));
  }

  void ConfigStoreFile::removeParameter(const plat::ConfigParameter* parameter) {
    const char* path = preferenceFile();
    plat::FileConfig::removeEntry(path, parameter->getName(), false);
  }

}
