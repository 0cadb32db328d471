#include "libs/rfb/HextileDecoder.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/DecoderPixels.h"

#include <algorithm>

namespace {

  enum { hextileRaw = 1, hextileBackground = 2, hextileForeground = 4, hextileAnySubrects = 8,
         hextileSubrectsColoured = 16 };

  const int tileSize = 16;

  // The first tile of the row of tiles that starts at y.
  rfb::Rect tileAt(const rfb::Rect& r, int x, int y) {
    return rfb::Rect(x, y, std::min(x + tileSize, r.br.x), std::min(y + tileSize, r.br.y));
  }

}

namespace rfb {

  HextileDecoder::HextileDecoder(DecoderBuffer* b)
    : buffer(b), tileBuffer(nullptr), background(0), foreground(0) {}

  void HextileDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                                const PixelFormat& pf) {
    withDecoderPixelSize(pf.bpp, [&](auto n) { readBody<decltype(n)::value>(r, is, handler); });
  }

  template <int N>
  void HextileDecoder::readBody(const Rect& r, rdr::InStream* is, RenderingHandler* handler) {
    if (r.is_empty()) return;
    tileBuffer = buffer->grow(tileSize * tileSize * N);
    if (tile.is_empty()) {
      background = foreground = 0;
      tile = tileAt(r, r.tl.x, r.tl.y);
    }
    for (;;) {
      readTile<N>(is, handler->renderBuffer);
      tileDrawn(handler, r, tile);
      is->setCheckpoint();
      if (tile.br.x < r.br.x)
        tile = tileAt(r, tile.br.x, tile.tl.y);
      else if (tile.br.y < r.br.y)
        tile = tileAt(r, r.tl.x, tile.br.y);
      else
        break;
    }
    tile = Rect();
  }

  template <int N>
  void HextileDecoder::readTile(rdr::InStream* is, FullFramePixelBuffer* pb) {
    int tw = tile.width(), th = tile.height();
    unsigned sub = is->readU8();
    if (sub & hextileRaw) {
      pb->imageRect(tile, is->readBytes(tileBuffer, static_cast<size_t>(tw * th * N)), tw);
      return;
    }
    // Committed only once the whole tile is read, so that reading the tile
    // again after a shortage starts from the same colours.
    uint32_t bg = background, fg = foreground;
    if (sub & hextileBackground) bg = readPixel<N>(is);
    if (sub & hextileForeground) fg = readPixel<N>(is);
    if (!(sub & hextileAnySubrects)) {
      pb->fillRect(tile, bg);
      background = bg;
      foreground = fg;
      return;
    }
    // Drawn in place: a tile read again after a shortage is drawn again
    // from its background on, and its damage is reported only once it is
    // whole. Rows are filled, as a copy of a few bytes costs more to start.
    int stride;
    uint8_t* pixels = pb->getPixelsRW(tile, &stride);
    size_t rowBytes = static_cast<size_t>(stride) * N;
    auto fill = [&](int x, int y, int w, int h, uint32_t pixel) {
      uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * N;
      for (int j = 0; j < h; j++, row += rowBytes) fillPixels<N>(row, static_cast<size_t>(w), pixel);
    };
    fill(0, 0, tw, th, bg);
    int count = is->readU8();
    for (int i = 0; i < count; i++) {
      if (sub & hextileSubrectsColoured) fg = readPixel<N>(is);
      int xy = is->readU8(), wh = is->readU8();
      int x = xy >> 4, y = xy & 15, w = (wh >> 4) + 1, h = (wh & 15) + 1;
      if (x + w > tw || y + h > th) throw ProtocolError("bad hextile data");
      fill(x, y, w, h, fg);
    }
    background = bg;
    foreground = fg;
  }

}
