#ifndef LIBS_CHAT_CCHATGUI_H
#define LIBS_CHAT_CCHATGUI_H

#include "lib2/mui/MuDialog.h"
#include "lib2/tx/TXFocusManager.h"
#include "libs/chat/CModuleChat.h"

namespace vwr { class CSession; }

namespace chat {

  class CChatExtension;
  class CChatWindow;

  // The owner of a session's chat input bar: it makes and drops the bar as
  // the server wishes, slides it in and out, and holds the keyboard focus of
  // the desktop window while the bar is shown by the server or by a click.
  class CChatGui : public CModuleChat::Gui,
                   public tx::TXFocusManager::Child,
                   public mui::ClickCallback {
  public:
    enum { slideMs = 100 };

    // Behind CModuleChat::setGuiFactory.
    static CModuleChat::Gui* create(vwr::CSession* session, CChatExtension* extension);

    CChatGui(vwr::CSession* session, CChatExtension* extension);
    ~CChatGui() override;

    void createWindow(bool create) override;
    void showWindow(bool shown) override;
    void layoutChanged() override;
    void setVisible(bool shown, bool hold);

    // A click on the bar shows and holds it.
    bool clicked(mui::MuDialog* dialog) override;
    // A held bar lets go; a bar the server wants shown keeps the focus.
    bool canLoseFocus() override;
    TXWindow* getFocusWindow() override;

    vwr::CSession* session;      // not owned
    CChatExtension* extension;   // not owned
    CChatWindow* window;
    tx::TXFocusManager* focusManager;  // not owned; null without an X11 desktop
    bool held;
    bool serverShown;
  };

}

#endif
