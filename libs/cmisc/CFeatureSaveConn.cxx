/*
 * Adds a new CModuleSaveConn, built on the given session, each time createModule is called for
 * one.
 */
#include "libs/cmisc/CFeatureSaveConn.h"

#include "libs/cmisc/CModuleSaveConn.h"

namespace cmisc {

  CFeatureSaveConn::CFeatureSaveConn(vwr::CFeatureMgr* manager) : vwr::CFeature("SaveConn", manager) {}

  void CFeatureSaveConn::createModule(vwr::CSession* session) {
    addModule(new CModuleSaveConn(session), true);
  }

}
