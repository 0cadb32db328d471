/*
 * Keeps one storage extension enabled on the session's current connection, drops its storages when
 * that connection goes or the module ends, and opens the window from the menu.
 */
#include "libs/cmisc/CModuleVirtualMedia.h"

#include "lib1/plat/Messages.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace {

  cmisc::MessageCatalogue catalogue;
  CModuleVirtualMedia::DialogFactory dialogFactory = nullptr;

}

void CModuleVirtualMedia::setDialogFactory(DialogFactory factory) { dialogFactory = factory; }

// The window is made here once, so a factory installed later does not reach modules that already
// exist. massStorage is declared before dialog, so it is built before the factory gets its address
// and outlives the window.
CModuleVirtualMedia::CModuleVirtualMedia(vwr::CSession* session)
  : cmisc::CModuleCommand(session),
    dialog(dialogFactory ? dialogFactory(session, &massStorage) : nullptr) {}

CModuleVirtualMedia::~CModuleVirtualMedia() {
  if (session->conn) session->conn->enableExtension(&massStorage, false);
  massStorage.deleteStorages();
}

void CModuleVirtualMedia::connectionChanged(vwr::CConn* conn, bool created) {
  if (conn) conn->enableExtension(&massStorage, created);
  if (!created) massStorage.deleteStorages();
}

void CModuleVirtualMedia::initDone() {
  // A reconnected session initialises again, so an entry that is already there must stop a second
  // one.
  if (f8Entry || !session->conn || !session->conn->hasPeerExtension("MStorageC")) return;
  addF8Entry(5, "cmisc_virtualmedia_f8menu");
}

void CModuleVirtualMedia::menuAction(ui::Menu::Item*) {
  if (session->desktop) session->desktop->requestExitFullScreen();
  if (dialog) dialog->show();
}
