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
    : vwr::CModule(session) {
    registerTranslations();
    session->f8Menu->addItem(4, PLAT_TEXT("cmisc_aboutdlg_f8menu"), nullptr, this, 0);
    session->f8Menu->spareHook();
  }

  CModuleAboutDlg::~CModuleAboutDlg() { session->f8Menu->removeItems(this); }

  void CModuleAboutDlg::menuAction(vwr::MenuEntry*) {
    if (session->desktop) session->desktop->requestExitFullScreen();
    showDialog();
  }

  void CModuleAboutDlg::showDialog() {
    if (!about)
      about.reset(new ui::AboutDialog(nullptr, nullptr, os::AppInfo::app(),
                                      rfb::Point(imageSize, imageSize)));
    about->setOwner(session->getDialogParent());
    about->show();
  }

}
