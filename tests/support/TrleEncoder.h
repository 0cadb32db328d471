#ifndef TESTS_SUPPORT_TRLEENCODER_H
#define TESTS_SUPPORT_TRLEENCODER_H

#include "tests/support/RectEncoder.h"

namespace zortest {

// Which tile subencoding the TRLE/ZRLE tile coder uses. Auto takes the
// smallest; the others force one kind wherever the tile allows it (a
// single-coloured tile is always solid except under RawTiles and PlainRle).
enum class TileMode { Auto, RawTiles, PackedPalette, PlainRle, PaletteRle };

// TRLE tiles (encoding 15 with 16 x 16 tiles; ZRLE and JRLE use it with 64 x 64
// inside their zlib streams). It remembers its last palette as the decoder
// does, and reuses it (subencodings 127 and 129) when allowed.
class TrleEncoder : public RectEncoder {
public:
  explicit TrleEncoder(int tileSize = 16, TileMode mode = TileMode::Auto, bool reusePalette = true);

  Bytes encode(const Image& image, const Rect& r, const WirePixelFormat& pf) override;

  // Size and position of a compact pixel within the pixel's memory bytes.
  static void cpixelLayout(const WirePixelFormat& pf, int& offset, int& size);

private:
  void encodeTile(Bytes& out, const std::vector<uint32_t>& pixels, int w, const WirePixelFormat& pf);

  int tileSize_;
  TileMode mode_;
  bool reuse_;
  std::vector<uint32_t> lastPalette_;
};

} // namespace zortest

#endif
