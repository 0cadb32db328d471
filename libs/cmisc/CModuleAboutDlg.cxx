/*
 * Puts an entry in the F8 menu that opens an about box, which is created once and shown again on
 * later requests.
 */
#include "libs/cmisc/CModuleAboutDlg.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Messages.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    const int imageSize = 48;
  }

  CModuleAboutDlg::CModuleAboutDlg(vwr::CSession* session)
    : CModuleCommand(session) {
    registerTranslations();
    addF8Entry(4, "cmisc_aboutdlg_f8menu");
  }

  void CModuleAboutDlg::menuAction(ui::Menu::Item*) {
    // The desktop is null in a session without a display.
    if (session->desktop) session->desktop->requestExitFullScreen();
    showDialog();
  }

  void CModuleAboutDlg::showDialog() {
    if (!about)
      about.reset(new ui::AboutDialog(nullptr, nullptr, os::AppInfo::app(),
                                      rfb::Point(imageSize, imageSize)));
    // The owner is set on each showing, because the kept dialog may outlive the window it last
    // belonged to.
    about->setOwner(session->getDialogParent());
    about->show();
  }

}
