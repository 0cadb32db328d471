#ifndef LIB2_WVW_COLOUR_H
#define LIB2_WVW_COLOUR_H

#include <cstdint>

namespace rfb { class PixelBuffer; struct Rgb; }

namespace wvw {

  // An 8-bit RGB colour as the widgets name it.
  struct Colour {
    constexpr Colour() : r(0), g(0), b(0) {}
    constexpr Colour(int r_, int g_, int b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Colour& o) const { return !(*this == o); }
    rfb::Rgb rgb() const;

    int r, g, b;

    static const Colour black, white, red, green, blue, orange;
    static const Colour darkGrey, midGrey, grey, lightGrey, paleGrey;
  };

  // The colour's pixel value in the buffer's format: scaled to the channel
  // maxima, the nearest colour-map entry, byte order included.
  uint32_t pixelFromColour(const Colour& colour, const rfb::PixelBuffer* pb);

}

#endif
