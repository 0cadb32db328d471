#include "libs/cmisc/CModuleVirtualMedia.h"

#include "lib1/plat/Messages.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/F8Menu.h"

namespace {

  cmisc::MessageCatalogue catalogue;
  CModuleVirtualMedia::DialogFactory dialogFactory = nullptr;

}

void CModuleVirtualMedia::setDialogFactory(DialogFactory factory) { dialogFactory = factory; }

CModuleVirtualMedia::CModuleVirtualMedia(vwr::CSession* session)
  : vwr::CModule(session), menuItem(nullptr),
    dialog(dialogFactory ? dialogFactory(session, &massStorage) : nullptr) {}

CModuleVirtualMedia::~CModuleVirtualMedia() {
  if (session->conn) session->conn->enableExtension(&massStorage, false);
  massStorage.deleteStorages();
  if (menuItem) session->f8Menu->removeItems(this);
}

void CModuleVirtualMedia::connectionChanged(vwr::CConn* conn, bool created) {
  if (conn) conn->enableExtension(&massStorage, created);
  if (!created) massStorage.deleteStorages();
}

void CModuleVirtualMedia::initDone() {
  if (menuItem || !session->conn || !session->conn->hasPeerExtension("MStorageC")) return;
  menuItem = session->f8Menu->addItem(5, PLAT_TEXT("cmisc_virtualmedia_f8menu"), nullptr, this, 0);
  session->f8Menu->spareHook();
}

void CModuleVirtualMedia::menuAction(vwr::MenuEntry*) {
  if (session->desktop) session->desktop->requestExitFullScreen();
  if (dialog) dialog->show();
}
