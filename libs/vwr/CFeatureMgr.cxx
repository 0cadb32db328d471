/*
 * Announces sessions to the features, in list order when one is added and in reverse when it is
 * removed. The session enters the list before the features hear of it and leaves before they drop
 * their modules.
 */
#include "libs/vwr/CFeatureMgr.h"

#include "libs/vwr/CFeature.h"

#include <algorithm>

namespace vwr {

  void CFeatureMgr::registerParameters(CConnOptions& options) {
    for (feature::Feature* f : getFeatures()) static_cast<CFeature*>(f)->registerParameters(options);
  }

  void CFeatureMgr::addSession(CSession* session, bool add) {
    std::vector<feature::Feature*> features = getFeatures();
    if (add) {
      sessions.push_back(session);
      // Counts the features that finished. If the third one throws, told is 2, and the rollback
      // visits the second and then the first.
      size_t told = 0;
      try {
        for (; told < features.size(); told++)
          static_cast<CFeature*>(features[told])->sessionChanged(session, true);
      } catch (...) {
        sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
        while (told-- > 0) static_cast<CFeature*>(features[told])->sessionChanged(session, false);
        throw;
      }
    } else {
      sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
      for (auto it = features.rbegin(); it != features.rend(); ++it)
        static_cast<CFeature*>(*it)->sessionChanged(session, false);
    }
  }

}
