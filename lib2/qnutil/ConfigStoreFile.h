#ifndef LIB2_QNUTIL_CONFIGSTOREFILE_H
#define LIB2_QNUTIL_CONFIGSTOREFILE_H

#include "lib2/qnutil/ConfigStore.h"

#include "lib1/plat/String.h"

#include <map>

namespace qnutil {

  // The store over configuration files: config.d directories at the
  // preference priority and policy.d directories at the policy priority,
  // beside the program, in the system directory and (preferences only) in
  // the user's directory. Saves go to the user's preference file only.
  //
  // The directories come from os::programDir, os::AppInfo,
  // os::systemConfigDir and os::userPreferenceFile, which start-up sets
  // before building the store.
  class ConfigStoreFile : public ConfigStore {
  public:
    ConfigStoreFile();
    ~ConfigStoreFile() override;
    ConfigStoreFile(const ConfigStoreFile&) = delete;
    ConfigStoreFile& operator=(const ConfigStoreFile&) = delete;

    // The last store built, for dialogs.
    static ConfigStoreFile* instance;

    // Missing files are skipped; any other failure throws "Error reading
    // %s: %s", with values read before it left set.
    void load(int priority, plat::Configuration* conf) override;
    void saveChanged(const plat::Configuration* conf, const plat::Configuration* reference) override;
    void saveParameter(const plat::ConfigParameter* parameter) override;
    void removeParameter(const plat::ConfigParameter* parameter) override;

    // "common", then "common.custom" when withCustom, then the program's
    // own file of dir, appended to the files of priority.
    void addFiles(int priority, const char* dir, bool withCustom);
    const plat::StringList& files(int priority) { return fileSets[priority]; }

  private:
    std::map<int, plat::StringList> fileSets;
  };

}

#endif
