#ifndef LIBS_GAXVWR_VIEWERAPP_H
#define LIBS_GAXVWR_VIEWERAPP_H

#include "lib1/os/SignalHandler.h"
#include "lib1/plat/ConfigParameter.h"
#include "libs/gaxVwr/CSessionMgrDesktop.h"
#include "libs/vwr/CConnOptions.h"

namespace gaxVwr {

  extern plat::StringParameter displayName;

  // The application: the connection options and the session manager built
  // on them. The manager goes first when it is destroyed.
  class ViewerApp : public CSessionMgr::Callback {
  public:
    ViewerApp();
    void allSessionsEnded() override;

    vwr::CConnOptions options;
    CSessionMgrDesktop sessionMgr;
  };

  // Ends the loop with status 1 on the signals it is registered for.
  class SigHandler : public os::SignalHandler::Callback {
  public:
    void handleSignal(int signal) override;
  };

  // Installs the dialog toolkit's process-wide parts.
  void initDialogToolkit(const char* appName);

  // The program: start-up, the loop and teardown; returns the exit status.
  int viewerMain(int argc, char** argv);

}

#endif
