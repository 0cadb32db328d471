/*
 * Creates auto-hiders through a factory pointer that must be set before the first create, and
 * gives the settings a default that forwards to the panel's dialog.
 */
#include "lib2/mui/MuAutoHider.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/MuDialog.h"

namespace mui {

  MuAutoHiderFactory muAutoHiderFactory = nullptr;

  MuAutoHider* MuAutoHider::create(const char* name, MuSize panelSize, int edge, int visiblePart,
                                   ui::AutoHider::Callback* callback) {
    PLAT_ASSERT(muAutoHiderFactory);
    return muAutoHiderFactory(name, panelSize, edge, visiblePart, callback);
  }

  void MuAutoHider::shownChanged(bool sliding, bool shown) {
    // The callback is optional: with null the notification ends here.
    if (callback) callback->shownChanged(sliding, shown);
  }

  void MuAutoHider::setBackground(MuColour colour) { dialog()->setBackground(colour); }

  void MuAutoHider::addObserver(MuObserver* observer, bool add) { dialog()->addObserver(observer, add); }

  void MuAutoHider::updateLayout() { dialog()->updateLayout(); }

}
