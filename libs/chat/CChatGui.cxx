/*
 * Drives the input bar from two sides: the server's wish, kept in serverShown, and a user's click,
 * kept in held. Both end in setVisible, which moves the bar and tells the focus manager whether
 * this object is its focus child.
 */
#include "libs/chat/CChatGui.h"

#include "lib2/mui/MuAutoHider.h"
#include "lib2/tx/TXDialog.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "libs/chat/CChatWindow.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/tx/CDesktopX11.h"

#include <X11/cursorfont.h>

namespace chat {

  CModuleChat::Gui* CChatGui::create(vwr::CSession* session, CChatExtension* extension) {
    return new CChatGui(session, extension);
  }

  CChatGui::CChatGui(vwr::CSession* s, CChatExtension* e)
    : session(s), extension(e), window(nullptr), focusManager(nullptr), held(false),
      serverShown(false) {
    if (auto* desktop = dynamic_cast<vwr::CDesktopX11*>(session ? session->desktop : nullptr))
      focusManager = &desktop->focusManager;
  }

  CChatGui::~CChatGui() {
    // Focus is given up while window still exists, since getFocusWindow reads it.
    if (focusManager) focusManager->setFocusChild(this, false);
    delete window;
  }

  void CChatGui::createWindow(bool create) {
    if (!create) {
      delete window;
      window = nullptr;
      // With window already null this only clears held and releases the focus.
      setVisible(false, false);
      return;
    }
    if (window) return;
    window = new CChatWindow(extension, nullptr);
    TXWindow* top = session && session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
    if (top) window->hider->attachTo(top);
    window->hider->setClickCallback(this);
    // The desktop window may show no pointer of its own over the bar.
    if (TXWindow* panel = getFocusWindow()) {
      // Static, so one cursor is made at first use and shared by later bars.
      static Cursor arrow = XCreateFontCursor(toolkitDisplay, XC_arrow);
      XDefineCursor(toolkitDisplay, panel->xWindow, arrow);
    }
  }

  void CChatGui::showWindow(bool shown) {
    serverShown = shown;
    // While the user holds the bar, the server's wish is only recorded; canLoseFocus acts on it
    // later.
    if (!held) setVisible(shown, false);
  }

  void CChatGui::setVisible(bool shown, bool hold) {
    held = hold;
    if (window) {
      mui::MuAutoHider* hider = window->hider.get();
      // The lock is off during the change and comes back only for a shown bar.
      hider->setLocked(false);
      if (hider->isShown() != shown) hider->setShown(shown, slideMs);
      if (shown) hider->setLocked(true);
    }
    if (focusManager) focusManager->setFocusChild(this, shown);
  }

  bool CChatGui::clicked(mui::MuDialog*) {
    if (!held) setVisible(true, true);
    return false;
  }

  bool CChatGui::canLoseFocus() {
    // The hold ends even when the answer is no, so a later showWindow(false) can hide the bar.
    held = false;
    if (serverShown) return false;
    setVisible(false, false);
    return true;
  }

  TXWindow* CChatGui::getFocusWindow() {
    if (!window) return nullptr;
    return static_cast<TXWindow*>(window->hider->nativeWindow());
  }

  void CChatGui::layoutChanged() {
    if (window) window->hider->updatePosition();
  }

}
