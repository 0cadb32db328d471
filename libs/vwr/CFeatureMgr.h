#ifndef LIBS_VWR_CFEATUREMGR_H
#define LIBS_VWR_CFEATUREMGR_H

#include "libs/vwr/FeatureManager.h"

#include <vector>

namespace vwr {

  class CConnOptions;
  class CSession;

  // The viewer's features and the sessions their modules serve.
  class CFeatureMgr : public feature::FeatureManager {
  public:
    void registerParameters(CConnOptions& options);
    // Adding lets every feature make its module; a failure rolls back and
    // rethrows. Removing deletes the session's modules, newest feature
    // first.
    void addSession(CSession* session, bool add);

    // In the order they were added; not owned.
    std::vector<CSession*> sessions;
  };

}

#endif
