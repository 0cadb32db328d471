/*
 * Joins an auto-hiding panel dialog to the toolkit's hider: the constructor gives the hider the
 * panel's window, and attachTo() later supplies the window it slides in.
 */
#include "lib2/mui/tx/MuAutoHiderTx.h"

#include "lib2/mui/MuDialog.h"
#include "lib2/tx/TXDialog.h"

namespace mui {

  MuAutoHider* MuAutoHiderTx::create(const char* name, MuSize panelSize, int edge,
                                     int visiblePart, ui::AutoHider::Callback* callback) {
    return new MuAutoHiderTx(name, panelSize, edge, visiblePart, callback);
  }

  MuAutoHiderTx::MuAutoHiderTx(const char* name, MuSize panelSize, int edge, int visiblePart,
                               ui::AutoHider::Callback* callback)
    : MuAutoHiderDlgBase(name, panelSize, callback), hider(edge, visiblePart, this) {
    // The base class is constructed before the hider member, so it can be given the pointer only
    // here.
    engine = &hider;
    hider.setWindow(static_cast<TXWindow*>(dialog()->nativeWindow()));
  }

  // The hider goes first, giving the windows their event handlers back;
  // the panel after it.
  MuAutoHiderTx::~MuAutoHiderTx() {}

  void MuAutoHiderTx::attachTo(void* parentWindow) {
    hider.setParent(static_cast<TXWindow*>(parentWindow));
    // The panel is laid out and shown before the hider works out its position.
    dialog()->updateLayout();
    dialog()->setShown(true);
    hider.updatePosition();
  }

}
