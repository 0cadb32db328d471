#ifndef LIBS_VWR_FEATUREMANAGER_H
#define LIBS_VWR_FEATUREMANAGER_H

#include <vector>

namespace feature {

  class Feature;

  // The registry of features in registration order; owns them.
  class FeatureManager {
  public:
    FeatureManager() {}
    // Deletes the remaining features, newest first.
    virtual ~FeatureManager();
    FeatureManager(const FeatureManager&) = delete;
    FeatureManager& operator=(const FeatureManager&) = delete;

    // An unknown name is logged and changes nothing.
    virtual void enable(const char* name, bool on);
    void enableAll(bool on);
    // Exact, case-sensitive match; null when none.
    Feature* find(const char* name) const;
    // Appends, or removes every occurrence.
    void addFeature(Feature* feature, bool add);

    const std::vector<Feature*>& getFeatures() const { return features; }

  private:
    std::vector<Feature*> features;
  };

}

#endif
