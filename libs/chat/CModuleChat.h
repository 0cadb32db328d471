#ifndef LIBS_CHAT_CMODULECHAT_H
#define LIBS_CHAT_CMODULECHAT_H

#include "libs/chat/CChatExtension.h"
#include "libs/chat/CChatInterface.h"
#include "libs/cmisc/CModuleCommand.h"

#include <memory>

namespace plat { class BoolParameter; }

namespace chat {

  // Chat in one session: the "Chat" extension on each connection while
  // EnableChat is on, the toolbar button and F8 entry that ask the server
  // for a chat, and the server's wishes for the input bar passed on to it.
  class CModuleChat : public cmisc::CModuleCommand, public CChatInterface {
  public:
    // The input bar, built on the dialog framework: the program installs
    // the factory, each module makes its bar's owner once.
    class Gui {
    public:
      virtual ~Gui() {}
      virtual void createWindow(bool create) = 0;
      virtual void showWindow(bool shown) = 0;
      virtual void layoutChanged() = 0;
    };
    typedef Gui* (*GuiFactory)(vwr::CSession* session, CChatExtension* extension);
    static void setGuiFactory(GuiFactory factory);

    explicit CModuleChat(vwr::CSession* session);
    ~CModuleChat() override;

    void connectionChanged(vwr::CConn* conn, bool created) override;
    // EnableChat may have changed: attaches or detaches at once.
    void optionsChanged(vwr::CConnOptions* options) override;
    void layoutChanged() override;

    void createWindow(bool create) override;
    void showWindow(bool shown) override;
    void peerChanged() override { updateEntries(); }
    // The entries work exactly while EnableChat is on and the connection
    // the extension is on announced "Chat"; otherwise any bar goes.
    void updateEntries();
    // Asks the server for a chat; the server decides about the bar.
    void menuAction(ui::Menu::Item* item) override;

    CChatExtension extension;
    std::unique_ptr<Gui> gui;
    plat::BoolParameter* enableChat;

  private:
    void enableExtension(bool on);
  };

}

#endif
