#ifndef LIBS_VWR_FEATURE_H
#define LIBS_VWR_FEATURE_H

#include "lib1/plat/String.h"

namespace feature {

  class FeatureManager;

  // A named capability of the process with an enabled flag (off at first).
  class Feature {
  public:
    // Registers with the manager, which owns the feature from then on.
    Feature(const char* name, FeatureManager* manager);
    virtual ~Feature();
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;

    virtual bool isEnabled() const { return enabled; }
    // After the flag changed.
    virtual void enabledChanged() {}
    void setEnabled(bool on);

    const char* getName() const { return name.get(); }
    FeatureManager* getManager() const { return manager; }

  private:
    FeatureManager* manager;
    plat::String name;
    bool enabled;
  };

}

#endif
