/*
 * Defines the named widget colours and the two ways to convert one for drawing: a plain rfb::Rgb,
 * as gradient fills take it, and a pixel value worked out by the target buffer's own format and
 * colour map. A pixel value is therefore tied to that buffer's format and map.
 */
#include "lib2/wvw/Colour.h"

#include "lib2/rfb/PixelBuffer.h"
#include "lib2/rfb/Rgb.h"

namespace wvw {

  const Colour Colour::black(0, 0, 0);
  const Colour Colour::white(255, 255, 255);
  const Colour Colour::red(200, 0, 0);
  const Colour Colour::green(0, 200, 0);
  const Colour Colour::blue(56, 56, 200);
  const Colour Colour::orange(200, 72, 0);
  const Colour Colour::darkGrey(112, 112, 112);
  const Colour Colour::midGrey(165, 165, 165);
  const Colour Colour::grey(184, 184, 184);
  const Colour Colour::lightGrey(216, 216, 216);
  const Colour Colour::paleGrey(238, 238, 238);

  rfb::Rgb Colour::rgb() const { return rfb::Rgb(r, g, b); }

  uint32_t pixelFromColour(const Colour& c, const rfb::PixelBuffer* pb) {
    // Alpha stays 0: widget colours carry none.
    return pb->getPf().rgbaToPixel(rfb::Rgba(c.r, c.g, c.b, 0), pb->getColourMap());
  }

}
