/*
 * Iconifies the session's top-level window on a menu action, and does nothing while the session
 * has no desktop or the desktop no window.
 */
#include "libs/cmisc/CModuleMinimize.h"

#include "lib2/tx/TXWindow.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleMinimize::CModuleMinimize(vwr::CSession* session) : CModuleCommand(session) {
    addF8Entry(4, "cmisc_minimize_f8menu");
  }

  void CModuleMinimize::menuAction(ui::Menu::Item*) {
    TXWindow* window = session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
    if (window)
      window->iconify();
  }

}
