#ifndef LIBS_CMISC_CFEATURESAVECONN_H
#define LIBS_CMISC_CFEATURESAVECONN_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "SaveConn": one CModuleSaveConn per session.
  class CFeatureSaveConn : public vwr::CFeature {
  public:
    explicit CFeatureSaveConn(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
  };

}

#endif
