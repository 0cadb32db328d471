/*
 * Passes word of a finished drawing on to the connection, if there is one, and pulls pointer
 * positions outside the desktop back onto it. snapToCorner clamps the axis that left the desktop,
 * then moves the other one into a corner when it is near enough.
 */
#include "libs/vwr/CDesktop.h"

#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

#include <algorithm>
#include <cstdint>

namespace vwr {

  void CDesktop::updateDone() {
    if (session && session->conn) session->conn->updateDone();
  }

  rfb::Point snapToCorner(rfb::Point p, const rfb::Point& desktopSize,
                          const rfb::Point& windowSize, int threshold) {
    if (threshold <= 0 || windowSize.x <= 0 || windowSize.y <= 0) return p;
    // An empty desktop has no edge to clamp to.
    if (desktopSize.x <= 0 || desktopSize.y <= 0) return p;
    int maxX = desktopSize.x - 1, maxY = desktopSize.y - 1;
    // Capped to fit an int: beyond the desktop's side a threshold changes
    // nothing more.
    int tx = static_cast<int>(
      std::min<int64_t>(int64_t(threshold) * maxX / windowSize.x, desktopSize.x));
    // Window pixels become desktop pixels: threshold 30, desktop height 1080 and window height 540
    // give 30 * 1079 / 540 = 59, so y below 59 snaps to 0 and y above 1020 to 1079.
    int ty = static_cast<int>(
      std::min<int64_t>(int64_t(threshold) * maxY / windowSize.y, desktopSize.y));
    // With both axes outside, this branch settles y too, since y is then below ty or above maxY -
    // ty.
    if (p.x < 0 || p.x > maxX) {
      p.x = std::min(std::max(p.x, 0), maxX);
      if (p.y < ty)
        p.y = 0;
      else if (p.y > maxY - ty)
        p.y = maxY;
    } else if (p.y < 0 || p.y > maxY) {
      p.y = std::min(std::max(p.y, 0), maxY);
      if (p.x < tx)
        p.x = 0;
      else if (p.x > maxX - tx)
        p.x = maxX;
    }
    return p;
  }

}
