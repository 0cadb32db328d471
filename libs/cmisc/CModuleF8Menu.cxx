/*
 * Runs the session's F8 menu and the key that opens it. The module sits in the session's input
 * chain: keyEvent() either forwards a key, opens the menu, or, while the menu is shown, feeds the
 * key to it. The base class handles the menu key and the entry that sends it on, while the derived
 * class owns the on-screen menu and remembers which presses that menu consumed.
 */
#include "libs/cmisc/CModuleF8Menu.h"

#include "lib1/plat/Messages.h"
#include "libs/cmisc/Messages.h"
#include "lib2/rfb/Keysyms.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWRoot.h"
#include "lib2/ui/MenuWvw.h"
#include "lib2/wvw/WRootMenu.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CKeyboard.h"
#include "libs/vwr/CSession.h"

#include <string>

namespace cmisc {

  namespace {
    // The null pointer ends the list.
    const char* const menuKeys[] = {"",   "F1", "F2", "F3",  "F4",  "F5",  "F6",
                                    "F7", "F8", "F9", "F10", "F11", "F12", nullptr};
    const uint32_t escapeKeysym = 0xFF1B;

    // While shown the menu has the keyboard: Escape closes it, a chosen
    // entry closes it too.
    class RootMenu : public wvw::WRootMenu {
    public:
      RootMenu() : wvw::WRootMenu(tx::TXWRoot::instance()) { setVisible(false); }
      bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override {
        if (keysym == escapeKeysym) {
          // Only the press closes the menu, but the release is consumed too.
          if (down) dismiss();
          return true;
        }
        return wvw::WRootMenu::keyEvent(keysym, down, w);
      }
    };
  }

  CFeatureF8Menu::CFeatureF8Menu(vwr::CFeatureMgr* manager) : vwr::CFeature("F8Menu", manager) {}

  void CFeatureF8Menu::registerParameters(vwr::CConnOptions& options) {
    options.addEnumParameter("MenuKey", "cmisc_f8menu_param_menukey", "F8", menuKeys, 0);
  }

  void CFeatureF8Menu::createModule(vwr::CSession* session) {
    addModule(new CModuleF8Menu(session), true);
  }

  CModuleF8MenuBase::CModuleF8MenuBase(vwr::CSession* session)
    : vwr::CModule(session), sendItem(nullptr), menuKeysym(0) {
    sendItem = grouper.addItem(2, "", nullptr, this, 0);
    vwr::F8Menu::spareHook();
    // Installs this object as the session's menu, then puts it in the input chain.
    useF8Menu(this);
    addInputFilter(this);
  }

  CModuleF8MenuBase::~CModuleF8MenuBase() { session->removeInputFilter(this); }

  void CModuleF8MenuBase::optionsChanged(vwr::CConnOptions* options) {
    plat::EnumParameter* key = options->getEnumParameter("MenuKey");
    const char* name = key ? key->getValueName() : "";
    // The name follows the MenuKey option, and the send entry's text and mnemonic are renewed with
    // it.
    menuKeysym = rfb::keysymFromName(name);
    std::string text = std::string(PLAT_TEXT("cmisc_f8menu_sendmenukey_prefix")) + name;
    sendItem->setText(text.c_str());
    sendItem->setMnemonic(static_cast<int>(menuKeysym));
  }

  void CModuleF8MenuBase::activated(ui::Menu::Item*) {
    // The key goes to the next filter, not through this object's keyEvent(), which would open the
    // menu again instead of sending it.
    if (menuKeysym == 0 || !next) return;
    next->keyEvent(menuKeysym, true);
    next->keyEvent(menuKeysym, false);
  }

  void CModuleF8MenuBase::keyEvent(uint32_t keysym, bool down) {
    if (isShown() || menuKeysym == 0 || keysym != menuKeysym) {
      forwardKeyEvent(keysym, down);
      return;
    }
    vwr::CKeyboard* keyboard = session->desktop ? session->desktop->getKeyboard() : nullptr;
    // With a modifier held the key is the server's: if MenuKey is F8, Ctrl+F8 is forwarded.
    if (keyboard && keyboard->isModifierHeld()) {
      forwardKeyEvent(keysym, down);
      return;
    }
    // The release is dropped, as its press was.
    if (!down) return;
    // Done before the popup, since the menu then receives the releases and the server would be
    // left with keys held down.
    if (keyboard) keyboard->releaseAllKeys();
    if (session->desktop) session->desktop->setPointerGrab(false);
    popup();
  }

  CModuleF8Menu::CModuleF8Menu(vwr::CSession* session)
    : CModuleF8MenuBase(session), rootMenu(new RootMenu), menuWvw(new ui::MenuWvw(rootMenu.get(), nullptr)) {
    proxy.addTarget(menuWvw.get(), nullptr);
  }

  CModuleF8Menu::~CModuleF8Menu() {
    // Dismissed while the menu widgets still exist; the members are destroyed after this body.
    if (isShown()) rootMenu->dismiss();
  }


  void CModuleF8Menu::keyEvent(uint32_t keysym, bool down) {
    if (!isShown()) {
      // The release of a key the menu took, the menu having closed on it,
      // is not the server's either.
      if (taken.erase(keysym) && !down) return;
      // Presses arrive here with any old entry in taken already erased, so a release that got lost
      // cannot cause a later one to be swallowed.
      CModuleF8MenuBase::keyEvent(keysym, down);
      return;
    }
    // Keys typed before the menu's own window held the keyboard come
    // through the session and are the menu's.
    if (down)
      taken.insert(keysym);
    else
      taken.erase(keysym);
    // Escape closes the menu on its press and stays in taken; its release then finds the menu
    // hidden and is dropped above.
    if (keysym == escapeKeysym && down)
      rootMenu->dismiss();
    else
      rootMenu->keyPress(keysym, down);
  }

  void CModuleF8Menu::popup() {
    rfb::Point at = getPointerRootPosition();
    // Half the size is subtracted to centre the menu: a pointer at x 500 and a width of 200 put
    // the left edge at 400.
    at.x -= rootMenu->width() / 2;
    at.y -= rootMenu->height() / 2;
    rootMenu->popup(at, nullptr);
  }

  bool CModuleF8Menu::isShown() { return rootMenu->isVisible(); }

}
