#ifndef LIB2_TX_TXFULLSCREENMANAGER_H
#define LIB2_TX_TXFULLSCREENMANAGER_H

#include "lib1/plat/String.h"
#include "lib2/rfb/Rect.h"

class TXWindow;

namespace tx {

  // Switches one window between full screen and its normal rectangle,
  // through the window manager's full-screen state when it offers one,
  // else as an override-redirect window covering the screen.
  class TXFullScreenManager {
  public:
    // geometry: the user's geometry for windowed mode (may be null).
    TXFullScreenManager(TXWindow* window, const char* geometry);

    void setNormalRect(rfb::Rect rect);
    // A first switch must be forced.
    void setFullScreen(bool on, bool force);

    bool fullScreen = false;
    const bool useWmState;

  private:
    TXWindow* window;
    plat::String geometry;
    rfb::Rect appliedRect;
    rfb::Rect normalRect;
    bool applied = false;
  };

}

#endif
