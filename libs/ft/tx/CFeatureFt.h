#ifndef LIBS_FT_TX_CFEATUREFT_H
#define LIBS_FT_TX_CFEATUREFT_H

#include "libs/vwr/CFeature.h"

namespace ft {

  // "Ft": the connection option ShareFiles and one CModuleFt per session.
  class CFeatureFt : public vwr::CFeature {
  public:
    explicit CFeatureFt(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

}

#endif
