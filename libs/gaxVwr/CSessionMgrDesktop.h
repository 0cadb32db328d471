#ifndef LIBS_GAXVWR_CSESSIONMGRDESKTOP_H
#define LIBS_GAXVWR_CSESSIONMGRDESKTOP_H

#include "libs/gaxVwr/CSessionMgr.h"

namespace gaxVwr {

  // The program's session manager: it fixes the features and their order,
  // which is the order modules are called in, command-line words are
  // offered in and usage lines are printed in.
  class CSessionMgrDesktop : public CSessionMgr {
  public:
    CSessionMgrDesktop(vwr::CConnOptions* options, Callback* callback);
    ~CSessionMgrDesktop() override;
  };

}

#endif
