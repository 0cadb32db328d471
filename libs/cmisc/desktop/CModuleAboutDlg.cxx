#include "libs/cmisc/desktop/CModuleAboutDlg.h"

#include "lib2/rfb/Rect.h"
#include "lib2/ui/AboutDialog.h"
#include "lib2/tx/TXDialog.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleAboutDlg::CModuleAboutDlg(vwr::CSession* session) : vwr::CModule(session) {}

  CModuleAboutDlg::~CModuleAboutDlg() {}

  void CModuleAboutDlg::showDialog() {
    if (!dialog) {
      // Transient for the window the session shows now; the parent is only
      // named to the window manager, so it may go before the box.
      auto* parent = dynamic_cast<tx::TXDialog*>(session->getDialogParent());
      dialog.reset(new ui::AboutDialog(nullptr, parent, nullptr, rfb::Point()));
    }
    dialog->show();
  }

  void CFeatureAboutDlg::createModule(vwr::CSession* session) {
    addModule(new CModuleAboutDlg(session), true);
  }

}
