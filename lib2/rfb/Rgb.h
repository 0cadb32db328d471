#ifndef LIB2_RFB_RGB_H
#define LIB2_RFB_RGB_H

namespace rfb {

  // A colour on the scale 0..255 per channel.
  struct Rgb {
    Rgb() : r(0), g(0), b(0) {}
    Rgb(int r_, int g_, int b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    int r, g, b;
  };

  // As Rgb plus alpha (255 opaque).
  struct Rgba {
    Rgba() : r(0), g(0), b(0), a(0) {}
    Rgba(int r_, int g_, int b_, int a_) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    int r, g, b, a;
  };

}

#endif
