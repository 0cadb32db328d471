#ifndef LIB2_QNUTIL_FONTPROP_H
#define LIB2_QNUTIL_FONTPROP_H

#include "lib1/plat/MBuf.h"
#include "lib2/qnutil/Font.h"

#include <cstdint>
#include <memory>

namespace rdr { class InStream; }

namespace qnutil {

  // A proportional bitmap font of pages of 128 code points. Stream layout,
  // big-endian: u16 height, u16 N (at most 1023), N page starts (u32,
  // multiples of 128), (N + 1) x 128 glyph records (page 0 first), then the
  // bitmaps. Glyph 0 of page 0 is the missing-glyph mark.
  class FontProp : public Font {
  public:
    struct Glyph {
      uint32_t offset;  // into the bitmaps
      uint16_t advance;
      int8_t x, y;      // bitmap position from the pen
      uint8_t width, rows;
    };

    // Throws plat::Exception "Bad font data" on a bad layout, and what the
    // stream throws when it ends early.
    explicit FontProp(rdr::InStream& in);
    // The registered "<name>.gz" font, owned by the caller. Throws
    // plat::Exception "Failed to read font <name>: <reason>".
    static FontProp* load(const char* name);

    void drawChar(rfb::FullFramePixelBuffer* pb, unsigned codePoint, const rfb::Point* pen,
                  unsigned pixel) override;
    int charWidth(unsigned codePoint) override { return glyph(codePoint).advance; }

    const Glyph& glyph(unsigned codePoint) const;
    // Bitmap rows are (width + 7) / 8 bytes, the high bit leftmost.
    const uint8_t* bitmap(const Glyph& g) const { return bitmaps.data() + g.offset; }

    static const int maxPages = 1023;
    static const size_t maxBitmapBytes = 4194304;

  private:
    plat::MBuf<int> pageStarts;  // 0, the N starts, then -1
    plat::MBuf<Glyph> glyphs;
    plat::MBuf<unsigned char> bitmaps;
  };

}

#endif
