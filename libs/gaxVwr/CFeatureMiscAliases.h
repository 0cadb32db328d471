#ifndef LIBS_GAXVWR_CFEATUREMISCALIASES_H
#define LIBS_GAXVWR_CFEATUREMISCALIASES_H

#include "libs/vwr/CFeature.h"

namespace gaxVwr {

  // Keeps the option names of older versions working on the command line
  // and in files; some of them stand for several of today's settings.
  class CFeatureMiscAliases : public vwr::CFeature {
  public:
    explicit CFeatureMiscAliases(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
  };

}

#endif
