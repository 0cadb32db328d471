/*
 * Packs two square images, 16 and 48 pixels wide, one behind the other into a single array of
 * longs. The object becomes the default icon only after both images passed their checks and were
 * written, so a half-filled array is never published. The newest complete icon replaces an earlier
 * one.
 */
#include "lib2/tx/TXWindowIcon.h"

#include "lib2/qnutil/NamedImagePixelBuffer.h"
#include "lib2/rfb/PixelBuffer.h"

namespace {

  const TXWindowIcon* theDefaultIcon = nullptr;

  // Writes the size and the pixels of one image at out; false when the
  // image is missing or not what the icon needs.
  bool writeImage(rfb::PixelBuffer* image, int size, unsigned long*& out) {
    if (!image || image->width() != size || image->height() != size ||
        image->getPf().bpp != 32)
      return false;
    int stride = 0;
    const uint8_t* pixels = image->getPixelsR(image->getRect(), &stride);
    if (!pixels) return false;
    // With an alpha maximum of 0 the top byte carries nothing, so it is forced to full: 0x00102030
    // is stored as 0xFF102030.
    uint32_t opaque = image->getPf().alphaMax == 0 ? 0xFF000000u : 0;
    *out++ = size;
    *out++ = size;
    for (int y = 0; y < size; y++) {
      // The stride counts pixels, since it is added after the cast.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels) + static_cast<size_t>(y) * stride;
      for (int x = 0; x < size; x++) *out++ = row[x] | opaque;
    }
    return true;
  }

}

TXWindowIcon::TXWindowIcon(rfb::PixelBuffer* image16, rfb::PixelBuffer* image48)
  : longs(2 + 16 * 16 + 2 + 48 * 48) {
  unsigned long* out = longs.data();
  if (!writeImage(image16, 16, out) || !writeImage(image48, 48, out)) return;
  theDefaultIcon = this;
}

TXWindowIcon::TXWindowIcon(const char* imageName)
  : TXWindowIcon(qnutil::NamedImagePixelBuffer::get(imageName, rfb::Point(16, 16)).get(),
                 qnutil::NamedImagePixelBuffer::get(imageName, rfb::Point(48, 48)).get()) {}

TXWindowIcon::~TXWindowIcon() {
  // A later icon may have taken over; its registration must survive this one.
  if (theDefaultIcon == this) theDefaultIcon = nullptr;
}

const TXWindowIcon* TXWindowIcon::defaultIcon() { return theDefaultIcon; }
