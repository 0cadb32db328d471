#ifndef LIB2_RFB_PIXELACCESS_H
#define LIB2_RFB_PIXELACCESS_H

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rfb {

  // Fixed-size pixel loads and stores for the per-size loops. 16- and 32-bit
  // pixels are host-order words, 24-bit ones three bytes low first; memory
  // may be unaligned.
  template <int N> struct Pix;

  template <> struct Pix<1> {
    static uint32_t get(const uint8_t* p) { return *p; }
    static void put(uint8_t* p, uint32_t v) { *p = static_cast<uint8_t>(v); }
  };
  template <> struct Pix<2> {
    static uint32_t get(const uint8_t* p) { uint16_t v; memcpy(&v, p, 2); return v; }
    static void put(uint8_t* p, uint32_t v) { uint16_t w = static_cast<uint16_t>(v); memcpy(p, &w, 2); }
  };
  template <> struct Pix<3> {
    static uint32_t get(const uint8_t* p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }
    static void put(uint8_t* p, uint32_t v) {
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
    }
  };
  template <> struct Pix<4> {
    static uint32_t get(const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; }
    static void put(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
  };

  template <int N> using PixSize = std::integral_constant<int, N>;

  // Calls f(PixSize<N>()) for a pixel size of N bytes, so that f's loop is
  // compiled once per size; other sizes do nothing.
  template <typename F> void withPixelSize(int bytesPerPixel, F&& f) {
    switch (bytesPerPixel) {
    case 1: f(PixSize<1>()); break;
    case 2: f(PixSize<2>()); break;
    case 3: f(PixSize<3>()); break;
    case 4: f(PixSize<4>()); break;
    default: break;
    }
  }

  // Bytes per pixel of the sizes the loops handle (8, 16, 24, 32 bits), else 0.
  inline int supportedBytesPerPixel(int bpp) {
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 ? bpp / 8 : 0;
  }

  // Bit k of a one-bit row: byte k / 8, mask 0x80 >> (k mod 8).
  inline bool bitSet(const uint8_t* row, int k) { return row[k >> 3] & (0x80 >> (k & 7)); }

}

#endif
