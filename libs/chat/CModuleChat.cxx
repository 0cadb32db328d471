#include "libs/chat/CModuleChat.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Messages.h"
#include "libs/chat/MessageCatalogue.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace {

  chat::MessageCatalogue catalogue;
  chat::CModuleChat::GuiFactory guiFactory = nullptr;

}

namespace chat {

  void CModuleChat::setGuiFactory(GuiFactory factory) { guiFactory = factory; }

  CModuleChat::CModuleChat(vwr::CSession* session)
    : vwr::CModule(session), gui(guiFactory ? guiFactory(session, &extension) : nullptr),
      toolbarItem(nullptr), menuItem(nullptr), enableChat(nullptr) {
    toolbarItem = session->toolbar->addItem(2, PLAT_TEXT("chat_cmodulechat_ti"), "chatTb", this, 0);
    session->toolbar->updatePosition();
    menuItem = session->f8Menu->addItem(5, PLAT_TEXT("chat_cmodulechat_mi"), nullptr, this, 0);
    session->f8Menu->spareHook();
    enableChat = session->options.getBoolParameter("EnableChat");
    extension.setInterface(this);
    updateEntries();
  }

  CModuleChat::~CModuleChat() {
    extension.setInterface(nullptr);
    gui.reset();
    if (session->conn) session->conn->enableExtension(&extension, false);
    // The entries would call a module that is gone.
    session->toolbar->removeItems(this);
    session->f8Menu->removeItems(this);
  }

  void CModuleChat::enableExtension(bool on) {
    if (!session->conn) return;
    session->conn->enableExtension(&extension, on && enableChat->getValue());
    updateEntries();
  }

  void CModuleChat::connectionChanged(vwr::CConn*, bool created) { enableExtension(created); }

  void CModuleChat::optionsChanged(vwr::CConnOptions*) { enableExtension(true); }

  void CModuleChat::layoutChanged() {
    if (gui) gui->layoutChanged();
  }

  void CModuleChat::createWindow(bool create) {
    if (gui) gui->createWindow(create);
  }

  void CModuleChat::showWindow(bool shown) {
    if (gui) gui->showWindow(shown);
  }

  void CModuleChat::updateEntries() {
    rfb::Connection* conn = extension.connection();
    bool available = enableChat->getValue() && conn && conn->hasPeerExtension("Chat");
    toolbarItem->setEnabled(available);
    menuItem->setEnabled(available);
    if (!available) {
      showWindow(false);
      createWindow(false);
    }
  }

  void CModuleChat::menuAction(vwr::MenuEntry*) { extension.sendOpen(); }

}
