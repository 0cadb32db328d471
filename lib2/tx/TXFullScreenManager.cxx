/*
 * Switches a window between its normal size and the full screen, either by asking the window
 * manager through its state hint or by bypassing it with an override-redirect window. The normal
 * rectangle is remembered throughout, so a size set during full screen takes effect on leaving it.
 */
#include "lib2/tx/TXFullScreenManager.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Time.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "lib2/tx/WindowManager.h"

namespace {

  plat::BoolParameter fullScreenHint("FullScreenHint",
    "Use fullscreen hints if supported by the window manager", true, true);

}

namespace tx {

  TXFullScreenManager::TXFullScreenManager(TXWindow* window_, const char* geometry_)
    : useWmState(fullScreenHint && wmSupports(atomNetWmStateFullscreen())),
      window(window_), geometry(plat::strDup(geometry_)) {}

  void TXFullScreenManager::setNormalRect(rfb::Rect rect) {
    normalRect = rect;
    if (fullScreen) return;
    // Only a change of size is applied; a rectangle that merely moved is recorded.
    if (rect.width() == appliedRect.width() && rect.height() == appliedRect.height()) return;
    window->setGeometry(geometry, rect);
    appliedRect = rect;
  }

  void TXFullScreenManager::setFullScreen(bool on, bool force) {
    if (on == fullScreen && !(force && !applied)) return;
    // Until a forced call has been made, turning full screen on is ignored.
    if (on && !force && !applied) return;
    if (force && useWmState) window->remap();
    applied = true;
    fullScreen = on;

    if (useWmState) {
      window->setNetWmState(on, atomNetWmStateFullscreen(), None);
      setNormalRect(normalRect);
      return;
    }
    window->unmap();
    // Override-redirect matters when a window is mapped, hence the unmap before and the remap at
    // the end.
    window->setOverrideRedirect(on);
    if (on) {
      // Let the window manager finish with the unmapped window before it
      // is placed over the whole screen.
      XSync(toolkitDisplay, False);
      plat::sleepMs(100);
      XSync(toolkitDisplay, False);
      int screen = DefaultScreen(toolkitDisplay);
      XMoveWindow(toolkitDisplay, window->xWindow, 0, 0);
      window->resize(DisplayWidth(toolkitDisplay, screen), DisplayHeight(toolkitDisplay, screen));
    } else {
      // Forgetting the applied size makes setNormalRect set it again even if unchanged, as the
      // window is still screen-sized.
      appliedRect = rfb::Rect();
      setNormalRect(normalRect);
    }
    window->remap();
  }

}
