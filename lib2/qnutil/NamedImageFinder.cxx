/*
 * Picks which variant of an image to open for a name and size at the current density. find first
 * settles a (0, 0) size from the plain or @2x file, then tries the exact-size file, then the plain
 * and @2x files if wide enough, and last whatever is open.
 */
#include "lib2/qnutil/NamedImageFinder.h"

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/ProductInfo.h"

#include <cstdio>

namespace qnutil {

  namespace {

    // v / 8, rounded; v is never negative.
    int eighths(int v) { return (v + 4) / 8; }

  }

  void NamedImageFinder::find(const char* name, rfb::Point& size) {
    const int d = ppmm;
    char variant[256];
    snprintf(variant, sizeof(variant), "%s@2x", name);

    if (size.x == 0 && size.y == 0) {
      if (open(name)) {
        rfb::Point s = openedSize();
        // At density 6 a plain width of 20 gives (240 + 4) / 8 = 30, and an @2x file 40 wide must
        // give 30 too.
        size = rfb::Point(eighths(2 * s.x * d), eighths(2 * s.y * d));
        if (d == 4) return;
      }
      if (open(variant)) {
        rfb::Point s2 = openedSize();
        rfb::Point t(eighths(s2.x * d), eighths(s2.y * d));
        if ((size.x != 0 || size.y != 0) && size != t)
          throw plat::ExceptionFmt("Badly sized image '%s@2x'", name);
        size = t;
        if (d == 8) return;
      }
      if (size.x == 0 && size.y == 0) throw plat::ExceptionFmt("Bad image name '%s'", name);
    }

    char exact[256];
    snprintf(exact, sizeof(exact), "%s%dx%d", name, size.x, size.y);
    if (open(exact)) {
      if (openedSize() == size) return;
      throw plat::ExceptionFmt("Badly sized image '%s%dx%d'", name, size.x, size.y);
    }
    if (open(name) && openedSize().x >= size.x) return;
    if (open(variant) && openedSize().x >= size.x) return;
    // No variant is wide enough, so the file opened last stays as the choice.
    if (isOpen()) return;
    throw plat::ExceptionFmt("Bad image name '%s'", name);
  }

}
