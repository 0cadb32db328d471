#ifndef LIB2_RFB_PIXELOP_H
#define LIB2_RFB_PIXELOP_H

#include "lib2/rfb/Rgb.h"

namespace rfb {

  // Combines a source colour into a destination colour, in place. The
  // compositing code recognises the five below by identity and runs them
  // inline; any other function is called per pixel.
  typedef void (*PixelOp)(const Rgba& src, Rgba& dst);

  void pixelOpCopy(const Rgba& src, Rgba& dst);
  // Luma with weights that add up to 65536.
  void pixelOpToGrey(const Rgba& src, Rgba& dst);
  // Premultiplied source over destination.
  void pixelOpOver(const Rgba& src, Rgba& dst);
  void pixelOpPremultiply(const Rgba& src, Rgba& dst);
  // Not clamped: a channel above alpha yields more than 255.
  void pixelOpUnpremultiply(const Rgba& src, Rgba& dst);

}

#endif
