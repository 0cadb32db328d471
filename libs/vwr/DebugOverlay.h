#ifndef LIBS_VWR_DEBUGOVERLAY_H
#define LIBS_VWR_DEBUGOVERLAY_H

#include "lib2/rfb/Rect.h"

#include <cstdint>
#include <vector>

namespace vwr {

  class CSession;

  // A debugging aid that makes the server's updates visible: decoded
  // rectangles show inverted for DebugDelay ms at the end of each update,
  // CopyRect source and destination marked for CopyRectDelay ms. Both
  // delays block the loop thread; both are off by default.
  class DebugOverlay {
  public:
    explicit DebugOverlay(CSession* session);

    // XORs the rectangle of the session's framebuffer with value and
    // reports it damaged.
    void invertRect(const rfb::Rect& r, uint32_t value);

    // After every decoded rectangle.
    void rectDone(const rfb::Rect& r, int encoding);
    // At the end of every update, after the damage has been drawn.
    void endUpdate();
    // After every CopyRect; offset is destination minus source.
    void showCopyRect(const rfb::Rect& dest, const rfb::Point& offset);

  private:
    void showFor(int ms);

    CSession* session;
    // Inverted now, in the order they were added.
    std::vector<rfb::Rect> inverted;
  };

}

#endif
