/*
 * Adds a menu entry that requests a refresh on the current connection, and does nothing when there
 * is none.
 */
#include "libs/cmisc/CModuleRefresh.h"

#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleRefresh::CModuleRefresh(vwr::CSession* session) : CModuleCommand(session) {
    addF8Entry(3, "cmisc_refresh_f8menu");
  }

  void CModuleRefresh::menuAction(ui::Menu::Item*) {
    if (session->conn)
      session->conn->requestRefresh();
  }

}
