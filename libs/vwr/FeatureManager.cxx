#include "libs/vwr/FeatureManager.h"

#include "lib1/plat/LogWriter.h"
#include "libs/vwr/Feature.h"

#include <algorithm>
#include <cstring>

namespace feature {

  static plat::LogWriter vlog("FeatureMgr");

  FeatureManager::~FeatureManager() {
    // Each feature's destructor takes it out of the list.
    while (!features.empty()) delete features.back();
  }

  void FeatureManager::enable(const char* name, bool on) {
    Feature* f = find(name);
    if (!f) {
      vlog.error("Cannot enable unknown feature: %s", name);
      return;
    }
    f->setEnabled(on);
  }

  void FeatureManager::enableAll(bool on) {
    // A copy: enabling may add or remove sessions' modules, not features,
    // but a feature's hook is free to do more.
    std::vector<Feature*> all = features;
    for (Feature* f : all) f->setEnabled(on);
  }

  Feature* FeatureManager::find(const char* name) const {
    for (Feature* f : features)
      if (name && strcmp(f->getName(), name) == 0) return f;
    return nullptr;
  }

  void FeatureManager::addFeature(Feature* feature, bool add) {
    if (add)
      features.push_back(feature);
    else
      features.erase(std::remove(features.begin(), features.end(), feature), features.end());
  }

}
