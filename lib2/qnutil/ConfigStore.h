#ifndef LIB2_QNUTIL_CONFIGSTORE_H
#define LIB2_QNUTIL_CONFIGSTORE_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"

namespace qnutil {

  // The process's settings store: reads preference and policy values into a
  // configuration and writes the user's own changes back.
  class ConfigStore {
  public:
    virtual ~ConfigStore() {}

    // Preferences first, then (when asked) policy, which then locks what it
    // names. conf null means the global configuration.
    virtual void loadAll(bool withPolicy, plat::Configuration* conf) {
      load(plat::PreferencePriority, conf);
      if (withPolicy) load(plat::PolicyPriority, conf);
    }
    virtual void load(int priority, plat::Configuration* conf) = 0;
    // Every value of conf that differs from reference's.
    virtual void saveChanged(const plat::Configuration* conf, const plat::Configuration* reference) = 0;
    virtual void saveParameter(const plat::ConfigParameter* parameter) = 0;
    virtual void removeParameter(const plat::ConfigParameter* parameter) = 0;
  };

}

#endif
