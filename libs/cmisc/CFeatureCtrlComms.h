#ifndef LIBS_CMISC_CFEATURECTRLCOMMS_H
#define LIBS_CMISC_CFEATURECTRLCOMMS_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "CtrlComms": every session listens on its process's control pipe, and
  // "-sendkeys PID TEXT" / "-sendPtr PID x,y[,mask]..." make this process a
  // short-lived client of another viewer's pipe.
  class CFeatureCtrlComms : public vwr::CFeature {
  public:
    explicit CFeatureCtrlComms(vwr::CFeatureMgr* manager);

    // Either option ends the process: status 0 once everything is sent, 1
    // with the error on standard error.
    bool handleArg(const char* const*& cursor) override;
    void createModule(vwr::CSession* session) override;
  };

}

#endif
