#include "lib2/mui/tx/MuSuperboxTx.h"

#include "lib2/mui/MuDialog.h"
#include "lib2/mui/tx/MuDialogTx.h"
#include "lib2/tx/TXDialog.h"

namespace mui {

  MuSuperbox* MuSuperboxTx::create(MuContainer* parent, const char* name, const char* label,
                                   Callback* callback, int popupHeight) {
    return new MuSuperboxTx(parent, name, label, callback, popupHeight);
  }

  MuSuperboxTx::MuSuperboxTx(MuContainer* parent, const char* name, const char* label,
                             Callback* callback, int popupHeight)
    : MuSuperboxWvw(parent, name, label, callback, popupHeight) {
    kept = popupWindow()->setEventHandler(this);
  }

  MuSuperboxTx::~MuSuperboxTx() { popupWindow()->setEventHandler(kept); }

  tx::TXDialog* MuSuperboxTx::popupWindow() {
    return dynamic_cast<MuDialogTx*>(getPopup());
  }

  void MuSuperboxTx::setPopupShown(bool shown) {
    MuSuperbox::setPopupShown(shown);
    popupWindow()->grabInput(shown, None, true);
  }

  // A press on the arrow closes the list and goes no further: the arrow
  // would open it again at once.
  bool MuSuperboxTx::passPressOn(TXWindow*, const XEvent* event) {
    wvw::Widget* arrow = getArrow();
    rfb::Point origin;
    arrow->getRoot(&origin);
    rfb::Rect r(origin, origin + rfb::Point(arrow->width(), arrow->height()));
    return !r.contains(rfb::Point(event->xbutton.x_root, event->xbutton.y_root));
  }

  // The toolkit has already passed a press outside on to where it landed.
  void MuSuperboxTx::handleEvent(TXWindow* window, XEvent* event) {
    tx::TXDialog* popup = popupWindow();
    if (popup->mapped && popup->isPressOutside(event)) {
      setPopupShown(false);
      return;
    }
    if (kept) kept->handleEvent(window, event);
  }

}
