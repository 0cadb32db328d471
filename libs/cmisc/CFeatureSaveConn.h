/*
 * Binds the name "SaveConn" to the CFeatureOneModule template, whose createModule builds the
 * CModuleSaveConn for the session it is given.
 */
#ifndef LIBS_CMISC_CFEATURESAVECONN_H
#define LIBS_CMISC_CFEATURESAVECONN_H

#include "libs/cmisc/CFeatureOneModule.h"
#include "libs/cmisc/CModuleSaveConn.h"

namespace cmisc {

  // "SaveConn": one CModuleSaveConn per session.
  class CFeatureSaveConn : public CFeatureOneModule<CModuleSaveConn> {
  public:
    explicit CFeatureSaveConn(vwr::CFeatureMgr* manager) : CFeatureOneModule("SaveConn", manager) {}
  };

}

#endif
