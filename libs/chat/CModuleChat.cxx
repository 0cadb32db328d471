/*
 * Ties the extension, the menu entries and the input bar of one session together. Connection and
 * option changes lead to enableExtension, then to updateEntries, which also runs when the peer
 * announces or withdraws the extension.
 */
#include "libs/chat/CModuleChat.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Messages.h"
#include "libs/chat/MessageCatalogue.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace {

  chat::MessageCatalogue catalogue;
  // While null, modules have no gui and the bar calls do nothing.
  chat::CModuleChat::GuiFactory guiFactory = nullptr;

}

namespace chat {

  void CModuleChat::setGuiFactory(GuiFactory factory) { guiFactory = factory; }

  CModuleChat::CModuleChat(vwr::CSession* session)
    : cmisc::CModuleCommand(session), gui(guiFactory ? guiFactory(session, &extension) : nullptr),
      enableChat(nullptr) {
    addToolbarEntry(2, "chat_cmodulechat_ti", "chatTb");
    addF8Entry(5, "chat_cmodulechat_mi");
    enableChat = session->options.getBoolParameter("EnableChat");
    // Calls createWindow and showWindow back at once, so gui is made before this; updateEntries
    // needs both entries and enableChat.
    extension.setInterface(this);
    updateEntries();
  }

  CModuleChat::~CModuleChat() {
    // Cut off first, so that nothing the extension reports later reaches the gui being destroyed.
    extension.setInterface(nullptr);
    gui.reset();
    if (session->conn) session->conn->enableExtension(&extension, false);
  }

  void CModuleChat::enableExtension(bool on) {
    if (!session->conn) return;
    // Switching the option off therefore detaches the extension even on a live connection.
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
    toolbarEntry->setEnabled(available);
    f8Entry->setEnabled(available);
    if (!available) {
      // Clears the gui's record of the server's wish before the bar is dropped.
      showWindow(false);
      createWindow(false);
    }
  }

  void CModuleChat::menuAction(ui::Menu::Item*) { extension.sendOpen(); }

}
