#ifndef LIB2_QNUTIL_SCALECURSOR_H
#define LIB2_QNUTIL_SCALECURSOR_H

#include "lib1/plat/LinkedPtr.h"
#include "lib2/qnutil/Scaler.h"
#include "lib2/rfb/Cursor.h"

namespace qnutil {

  // Replaces the handle's cursor by a copy with alpha in pf, scaled by
  // coords.dstSz / coords.srcSz like the picture it sits on; the scaled
  // hotspot is rounded down. Other owners keep the previous cursor.
  void scaleCursor(const rfb::PixelFormat& pf, const Scaler::Coords& coords,
                   plat::LinkedPtr<rfb::Cursor>& cursor);

}

#endif
