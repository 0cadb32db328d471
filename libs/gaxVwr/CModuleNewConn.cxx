/*
 * Adds a toolbar button and an F8 menu entry that start a second viewer process. CFeatureNewConn
 * creates the module for a session; its menuAction leaves full screen, launches the program
 * detached and reports a failure in a box over the session's window.
 */
#include "libs/gaxVwr/CModuleNewConn.h"

#include "lib1/os/LaunchProcess.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/mui/MuMessageBox.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace gaxVwr {

  namespace {
    plat::LogWriter vlog("CModuleNewConn");
  }

  void CFeatureNewConn::createModule(vwr::CSession* session) {
    addModule(new CModuleNewConn(session), true);
  }

  CModuleNewConn::CModuleNewConn(vwr::CSession* session) : cmisc::CModuleCommand(session) {
    registerTranslations();
    addToolbarEntry(0, "gaxVwr_newconn_tb", "new");
    addF8Entry(4, "gaxVwr_newconn_f8menu");
  }

  void CModuleNewConn::menuAction(ui::Menu::Item*) {
    if (session->desktop)
      session->desktop->exitFullScreen();
    // A failed start must not end the session the user is working in.
    try {
      // argv borrows the text of program, so program has to stay in scope until start has
      // returned; the null ends the argument list.
      plat::String program = os::programPath(nullptr, true, false);
      const char* argv[] = {program.get(), nullptr};
      os::LaunchProcess launch(argv, os::LaunchProcess::Detached);
      launch.start();
    } catch (const plat::Exception& e) {
      vlog.error("Starting a new viewer failed: %s", e.str());
      plat::String text = plat::formatStrings(PLAT_RAW_TEXT("cmisc_newconn_failed"), {e.str()});
      mui::MuMessageBox box(nullptr, text.get(), mui::MuMessageBox::OkOnly | mui::MuMessageBox::Error,
                            nullptr, nullptr, true, session->getDialogParent());
      box.run();
    }
  }

}
