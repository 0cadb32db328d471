/*
 * Cuts a rectangle into tiles, left to right and top to bottom, and writes each in the smallest
 * form among those the mode permits. For each tile, encodeTile gathers the palette and the runs,
 * computes the byte count of the candidates without writing them, then emits the winner.
 * lastPalette_ carries over from tile to tile, so a tile's output can depend on those before it
 * and the tiles must be decoded in the same order.
 */
#include "tests/support/TrleEncoder.h"

#include <algorithm>
#include <map>

namespace zortest {

namespace {

class CpixelWriter {
public:
  explicit CpixelWriter(const WirePixelFormat& pf) : pf_(pf)
  {
    TrleEncoder::cpixelLayout(pf, offset_, size_);
  }
  int size() const { return size_; }
  void put(Bytes& out, uint32_t pixel) const
  {
    std::array<uint8_t, 4> b = pf_.pixelBytes(pixel);
    out.insert(out.end(), b.begin() + offset_, b.begin() + offset_ + size_);
  }

private:
  const WirePixelFormat& pf_;
  int offset_ = 0, size_ = 0;
};

// Writes run - 1 as a string of 255s and a final byte below 255, so the run must be at least 1. A
// run of 256 gives 255, 0 and one of 300 gives 255, 44.
void putRunLength(Bytes& out, size_t run)
{
  size_t rest = run - 1;
  for (; rest >= 255; rest -= 255)
    out.push_back(255);
  out.push_back(static_cast<uint8_t>(rest));
}

int indexBits(size_t paletteSize)
{
  return paletteSize <= 2 ? 1 : paletteSize <= 4 ? 2 : paletteSize <= 16 ? 4 : 8;
}

struct Run {
  uint32_t pixel;
  size_t length;
};

std::vector<Run> runsOf(const std::vector<uint32_t>& pixels)
{
  std::vector<Run> runs;
  for (uint32_t p : pixels) {
    if (!runs.empty() && runs.back().pixel == p)
      runs.back().length++;
    else
      runs.push_back({p, 1});
  }
  return runs;
}

} // namespace

TrleEncoder::TrleEncoder(int tileSize, TileMode mode, bool reusePalette)
  : tileSize_(tileSize), mode_(mode), reuse_(reusePalette)
{
}

void TrleEncoder::cpixelLayout(const WirePixelFormat& pf, int& offset, int& size)
{
  offset = 0;
  size = pf.bytesPerPixel();
  if (pf.bpp != 32)
    return;
  auto field = [](unsigned max, unsigned shift) -> uint32_t {
    return shift < 32 ? static_cast<uint32_t>(uint64_t(max) << shift) : 0;
  };
  // The bits the channels use; a 32-bit pixel whose last or first memory byte has none of them can
  // drop that byte. With 8-bit channels at shifts 16, 8 and 0 and alphaMax 0 the mask is
  // 0x00ffffff, which leaves three bytes.
  uint32_t mask = field(pf.redMax, pf.redShift) | field(pf.greenMax, pf.greenShift) |
                  field(pf.blueMax, pf.blueShift) | field(pf.alphaMax, pf.alphaShift);
  std::array<uint8_t, 4> m = pf.pixelBytes(mask);
  if (m[3] == 0)
    size = 3;
  else if (m[0] == 0) {
    offset = 1;
    size = 3;
  }
}

Bytes TrleEncoder::encode(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  Bytes out;
  for (int ty = r.y; ty < r.y + r.h; ty += tileSize_)
    for (int tx = r.x; tx < r.x + r.w; tx += tileSize_) {
      // Tiles at the right and bottom edges are cut to the rectangle: width 40 with 16-pixel tiles
      // gives 16, 16 and 8.
      Rect tile{tx, ty, std::min(tileSize_, r.x + r.w - tx), std::min(tileSize_, r.y + r.h - ty)};
      encodeTile(out, packRect(image, tile, pf), tile.w, pf);
    }
  return out;
}

void TrleEncoder::encodeTile(Bytes& out, const std::vector<uint32_t>& pixels, int w,
                             const WirePixelFormat& pf)
{
  CpixelWriter cpixel(pf);
  int h = static_cast<int>(pixels.size()) / w;

  std::vector<uint32_t> palette;
  std::map<uint32_t, uint8_t> index;
  for (uint32_t p : pixels) {
    if (index.count(p))
      continue;
    // A tile with this many colours is past the limit of both palette forms, so an incomplete
    // index is never used.
    if (palette.size() == 128)
      break;
    index[p] = static_cast<uint8_t>(palette.size());
    palette.push_back(p);
  }
  size_t P = palette.size();
  // The order counts too: the same colours first met in another order get other indexes.
  bool reusable = reuse_ && palette == lastPalette_;
  std::vector<Run> runs = runsOf(pixels);

  // The candidates in order of preference on equal size.
  enum Kind { Solid, Raw, Packed, PlainRle, PaletteRle };
  auto runLengthBytes = [](size_t n) { return (n - 1) / 255 + 1; };
  std::map<Kind, size_t> sizes;
  if (P == 1 && mode_ != TileMode::RawTiles && mode_ != TileMode::PlainRle)
    sizes[Solid] = 1 + (reusable ? 0 : cpixel.size());
  if (mode_ == TileMode::Auto || mode_ == TileMode::RawTiles)
    sizes[Raw] = 1 + pixels.size() * cpixel.size();
  if (P >= 2 && P <= 126 && (mode_ == TileMode::Auto || mode_ == TileMode::PackedPalette)) {
    // Each row is padded to whole bytes: 5 pixels at 2 bits take 10 bits, so 2 bytes.
    size_t rowBytes = (size_t(w) * indexBits(P) + 7) / 8;
    sizes[Packed] = 1 + (reusable ? 0 : P * cpixel.size()) + rowBytes * h;
  }
  if (mode_ == TileMode::Auto || mode_ == TileMode::PlainRle) {
    size_t n = 1;
    for (const Run& run : runs)
      n += cpixel.size() + runLengthBytes(run.length);
    sizes[PlainRle] = n;
  }
  if (P >= 2 && P <= 127 && (mode_ == TileMode::Auto || mode_ == TileMode::PaletteRle)) {
    size_t n = 1 + (reusable ? 0 : P * cpixel.size());
    for (const Run& run : runs)
      n += 1 + (run.length > 1 ? runLengthBytes(run.length) : 0);
    sizes[PaletteRle] = n;
  }
  if (sizes.empty()) // a forced kind the tile cannot take
    sizes[Raw] = 1 + pixels.size() * cpixel.size();
  Kind kind = std::min_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
              })->first;

  auto putPalette = [&](uint8_t fresh, uint8_t reused) {
    out.push_back(reusable ? reused : fresh);
    if (!reusable)
      for (uint32_t p : palette)
        cpixel.put(out, p);
    // Raw and plain run-length tiles do not come through here, so the last palette survives them.
    lastPalette_ = palette;
  };

  switch (kind) {
  case Solid:
    putPalette(1, 129);
    break;
  case Raw:
    out.push_back(0);
    for (uint32_t p : pixels)
      cpixel.put(out, p);
    break;
  case Packed: {
    putPalette(static_cast<uint8_t>(P), 127);
    int bits = indexBits(P);
    for (int y = 0; y < h; y++) {
      unsigned acc = 0;
      int used = 0;
      for (int x = 0; x < w; x++) {
        acc = acc << bits | index[pixels[size_t(y) * w + x]];
        used += bits;
        if (used == 8) {
          out.push_back(static_cast<uint8_t>(acc));
          acc = 0;
          used = 0;
        }
      }
      // Pixels fill a byte from the top bit, so a partial one is shifted up: indexes 0, 1, 2, 0, 1
      // at 2 bits give 0x18 and then 0x40.
      if (used)
        out.push_back(static_cast<uint8_t>(acc << (8 - used)));
    }
    break;
  }
  case PlainRle:
    out.push_back(128);
    for (const Run& run : runs) {
      cpixel.put(out, run.pixel);
      putRunLength(out, run.length);
    }
    break;
  case PaletteRle:
    putPalette(static_cast<uint8_t>(128 + P), 129);
    for (const Run& run : runs) {
      uint8_t i = index[run.pixel];
      if (run.length == 1) {
        out.push_back(i);
      } else {
        // The top bit marks that a length follows; it is free because indexes here stop at 126.
        out.push_back(i | 0x80);
        putRunLength(out, run.length);
      }
    }
    break;
  }
}

} // namespace zortest
