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
    popupWindow()->grabInput(shown);
  }

  void MuSuperboxTx::handleEvent(TXWindow* window, XEvent* event) {
    tx::TXDialog* popup = popupWindow();
    if (event->type == ButtonPress && event->xbutton.button >= 1 && event->xbutton.button <= 3 &&
        popup->mapped) {
      wvw::Widget* root = popup->getWidget();
      int x = event->xbutton.x, y = event->xbutton.y;
      bool inside = root && x >= 0 && x < root->width() && y >= 0 && y < root->height();
      if (!inside) {
        setPopupShown(false);
        return;
      }
    }
    if (kept) kept->handleEvent(window, event);
  }

}
