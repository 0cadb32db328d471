/*
 * Gives a text field a drop-down: the constructor makes an empty pop-up dialog, the owner fills
 * it, and setPopupShown measures and places it before showing. Typed keys go through handleKey,
 * where the owner's callback comes first and a few keys close the pop-up. The factory pointer must
 * be set before create is called.
 */
#include "lib2/mui/MuSuperbox.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/rfb/Keysyms.h"

#include <algorithm>

namespace mui {

  MuSuperboxFactory muSuperboxFactory = nullptr;

  MuSuperbox::MuSuperbox(MuContainer* parent, const char* name, const char* label,
                         Callback* callback_, int popupHeight)
    : MuElement(parent, name, label), callback(callback_), maxPopupHeight(popupHeight) {
    MuDialog* dialog = MuDialog::fromElement(this);
    plat::String path = getPath();
    plat::DString popupName(plat::DString::Fmt(), "%s_%s_popup",
                            dialog && dialog->getName() ? dialog->getName() : "",
                            path ? path.get() : "");
    // A path "a.b" in dialog "main" gives "main_a_b_popup", a name without dots.
    popupName.replaceAll(".", "_");
    popup.reset(MuDialog::create(popupName.str(), "", MuSize(1, popupHeight), MuDialog::Popup, dialog,
                                 nullptr));
    popup->setBodyMargin(0);
  }

  MuSuperbox::~MuSuperbox() { popup.reset(); }

  MuSuperbox* MuSuperbox::create(MuContainer* parent, const char* name, const char* label,
                                 Callback* callback, int popupHeight) {
    PLAT_ASSERT(muSuperboxFactory);
    return MuContainer::adopt(parent, muSuperboxFactory(parent, name, label, callback, popupHeight));
  }

  void MuSuperbox::setPopupShown(bool shown) {
    if (shown) fitPopup();
    popup->setShown(shown);
  }

  void MuSuperbox::fitPopup() {
    MuPoint p = getPositionInDialog();
    MuRect r = getTextRect();
    int width = r.right - r.left;
    // The pop-up has no body margin: its panels are its content.
    int content = 0;
    for (int i = 0; i < popup->childCount(); i++) {
      MuElement* e = popup->childAt(i);
      // Hidden panels take no room, so switching panels while the pop-up is open needs another
      // fitPopup.
      if (e->isShown()) content += e->preferredHeight(width);
    }
    // With a maximum of 200, content of 120 gives 120 and 300 gives 200; no content at all gives
    // the full 200.
    int height = content > 0 ? std::min(content, maxPopupHeight) : maxPopupHeight;
    popup->setPosition(MuPoint(p.x + r.left, p.y + r.bottom));
    popup->setSize(MuSize(width, height));
  }

  bool MuSuperbox::handleKey(uint32_t keysym) {
    uint32_t key = rfb::canonicalKeysym(keysym);
    if (callback && callback->keyPressed(this, key)) return true;
    if (key != 0xFF1B && key != 0xFF0D && key != 0xFF09) return false;
    // Read before closing, because 0xFF1B counts as consumed only if it closed an open pop-up;
    // otherwise it is left to the caller.
    bool wasShown = popup->isShown();
    setPopupShown(false);
    // Return and Tab still do their usual work.
    return key == 0xFF1B && wasShown;
  }

  plat::DString MuSuperbox::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Superbox\nvalue %s\npopup-dialogid %s\n", escaped(getText()).get(),
                   popup->getName());
    return s;
  }

}
