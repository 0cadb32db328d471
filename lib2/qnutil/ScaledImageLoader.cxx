/*
 * Loads an image at a chosen size, directly when the source already has it, otherwise through a
 * temporary buffer at the source's own size that Scaler resizes into the target.
 */
#include "lib2/qnutil/ScaledImageLoader.h"

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/Scaler.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

namespace qnutil {

  void ScaledImageLoader::load(rfb::FullFramePixelBuffer* pb, const rfb::Point& pos) {
    if (il->getSize() == size) {
      il->load(pb, pos);
      return;
    }
    PLAT_ASSERT(pb->getPf().equal(il->getPF()));
    rfb::ManagedPixelBuffer natural(il);
    rfb::Rect r(pos, pos + size);
    // The scaler writes whole rows from the pointer on, so the target area
    // must lie inside pb.
    if (!pb->getRect().encloses(r)) throw plat::Exception("Scaled image does not fit its buffer");
    if (size.x <= 0 || size.y <= 0 || natural.width() <= 0 || natural.height() <= 0) return;
    int stride;
    uint8_t* pixels = pb->getPixelsRW(r, &stride);
    Scaler scaler;
    // Format and target size are set before setSource, whose update picks the kernel from the
    // format and sizes the working rows.
    scaler.dstPF = pb->getPf();
    scaler.dstCM = pb->getColourMap();
    scaler.coords_.dstSz = size;
    scaler.setSource(&natural, false);
    scaler.getImage(pixels, rfb::Rect(rfb::Point(0, 0), size), stride);
  }

}
