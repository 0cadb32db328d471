// The encoders decoded again by a small decoder written from the wire
// formats, so that a fault in an encoder shows here and not as a puzzling
// failure in the viewer's decoder tests.

#include "tests/support/EncoderSet.h"
#include "tests/support/Encodings.h"
#include "tests/support/JrleEncoder.h"
#include "tests/support/TrleEncoder.h"
#include "tests/support/WireReader.h"
#include "tests/support/ZrleEncoder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>

namespace zortest {
namespace {

using Pixels = std::vector<uint32_t>;

// Builds the value by shifts, so the host's own byte order does not matter. The bytes 0x12 0x34
// give 0x1234 in a big endian format and 0x3412 in a little endian one.
uint32_t fromMemory(const uint8_t* b, const WirePixelFormat& pf)
{
  uint32_t v = 0;
  int n = pf.bytesPerPixel();
  for (int i = 0; i < n; i++)
    v |= uint32_t(b[i]) << (8 * (pf.bigEndian ? n - 1 - i : i));
  return v;
}

// One zlib stream kept open from call to call. Later data may refer back to what earlier calls
// inflated, so an encoder's rectangles must all pass through the same Inflater, in the order they
// were encoded.
class Inflater {
public:
  Inflater() { inflateInit(&zs_); }
  ~Inflater() { inflateEnd(&zs_); }
  Bytes inflateAll(const Bytes& in)
  {
    Bytes out;
    zs_.next_in = const_cast<Bytef*>(in.data());
    zs_.avail_in = static_cast<uInt>(in.size());
    uint8_t chunk[4096];
    while (zs_.avail_in > 0) {
      zs_.next_out = chunk;
      zs_.avail_out = sizeof(chunk);
      int rc = inflate(&zs_, Z_SYNC_FLUSH);
      // Z_STREAM_END fails here too: the stream has to stay open for the next rectangle.
      EXPECT_TRUE(rc == Z_OK || rc == Z_BUF_ERROR);
      out.insert(out.end(), chunk, chunk + sizeof(chunk) - zs_.avail_out);
      if (rc != Z_OK)
        break;
    }
    return out;
  }

private:
  z_stream zs_{};
};

// Decodes into the pixel values of the rectangle, row by row.
class ReferenceDecoder {
public:
  explicit ReferenceDecoder(const WirePixelFormat& pf) : pf_(pf) {}

  // The first pixel fills the whole rectangle and the n subrectangles are painted over it in wire
  // order, so the later one wins where two overlap.
  Pixels rre(WireReader& in, int w, int h)
  {
    uint32_t n = in.u32();
    Pixels out(size_t(w) * h, pixel(in));
    for (; n > 0; n--) {
      uint32_t p = pixel(in);
      // The initialisers of one declaration run from left to right, so these reads follow the wire
      // order. As arguments of one function call their order would not be fixed.
      int x = in.u16(), y = in.u16(), sw = in.u16(), sh = in.u16();
      fill(out, w, {x, y, sw, sh}, p);
    }
    return out;
  }

  Pixels hextile(WireReader& in, int w, int h)
  {
    Pixels out(size_t(w) * h);
    // Kept outside the tile loops because a tile that sends no colour of its own uses the one from
    // an earlier tile. Both start afresh with each rectangle.
    uint32_t bg = 0, fg = 0;
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        Rect t{tx, ty, std::min(16, w - tx), std::min(16, h - ty)};
        uint8_t flags = in.u8();
        // A raw tile holds nothing but its pixels; the other flags are not looked at, and bg and
        // fg stay as they were.
        if (flags & 1) {
          for (int y = 0; y < t.h; y++)
            for (int x = 0; x < t.w; x++)
              out[size_t(t.y + y) * w + t.x + x] = pixel(in);
          continue;
        }
        if (flags & 2)
          bg = pixel(in);
        // Done whether or not the tile sent a new background, and before the subrectangles, which
        // lie on top of it.
        fill(out, w, t, bg);
        if (flags & 4)
          fg = pixel(in);
        if (flags & 8)
          for (int n = in.u8(); n > 0; n--) {
            if (flags & 16)
              fg = pixel(in);
            uint8_t xy = in.u8(), wh = in.u8();
            // Sizes are stored less one, so that 16 fits in four bits. With xy 0x3a and wh 0x21
            // the subrectangle starts 3 right and 10 down in the tile and is 3 wide and 2 high.
            Rect s{t.x + (xy >> 4), t.y + (xy & 15), (wh >> 4) + 1, (wh & 15) + 1};
            // Four bits can reach beyond a tile cut off at the edge: in one 12 wide, a start of 3
            // with a width of 10 ends at 13.
            EXPECT_LE(s.x + s.w, t.x + t.w);
            EXPECT_LE(s.y + s.h, t.y + t.h);
            fill(out, w, s, fg);
          }
      }
    return out;
  }

  // Tiles come row by row, and those at the right and bottom edges are cut to fit: a width of 140
  // with tiles of 16 gives eight full ones and one of 12. The tile size is not on the wire, so the
  // caller must pass the encoder's.
  Pixels trle(WireReader& in, int w, int h, int tileSize)
  {
    Pixels out(size_t(w) * h);
    for (int ty = 0; ty < h; ty += tileSize)
      for (int tx = 0; tx < w; tx += tileSize)
        tile(in, out, w, {tx, ty, std::min(tileSize, w - tx), std::min(tileSize, h - ty)});
    return out;
  }

  // A 32-bit length, then that many compressed bytes, which inflate to tiles with a side of 64.
  // Both z and this decoder's palette carry on from the rectangle before.
  Pixels zrle(WireReader& in, int w, int h, Inflater& z)
  {
    WireReader inflated(z.inflateAll(in.bytes(in.u32())));
    Pixels out = trle(inflated, w, h, 64);
    EXPECT_TRUE(inflated.atEnd());
    return out;
  }

  Pixels zlib(WireReader& in, int w, int h, Inflater& z)
  {
    WireReader inflated(z.inflateAll(in.bytes(in.u32())));
    Pixels out;
    for (size_t i = 0; i < size_t(w) * h; i++)
      out.push_back(pixel(inflated));
    // Bytes left over would mean that more than w * h pixels were packed.
    EXPECT_TRUE(inflated.atEnd());
    return out;
  }

  Pixels raw(WireReader& in, int w, int h)
  {
    Pixels out;
    for (size_t i = 0; i < size_t(w) * h; i++)
      out.push_back(pixel(in));
    return out;
  }

private:
  uint32_t pixel(WireReader& in)
  {
    Bytes b = in.bytes(pf_.bytesPerPixel());
    return fromMemory(b.data(), pf_);
  }

  // Decided from the channel mask as the published rule states it, apart
  // from the encoder's own layout function.
  uint32_t cpixel(WireReader& in)
  {
    int offset = 0, size = pf_.bytesPerPixel();
    if (pf_.bpp == 32) {
      uint32_t mask = uint32_t(pf_.redMax) << pf_.redShift | uint32_t(pf_.greenMax) << pf_.greenShift |
                      uint32_t(pf_.blueMax) << pf_.blueShift | uint32_t(pf_.alphaMax) << pf_.alphaShift;
      bool topClear = (mask & 0xff000000u) == 0, bottomClear = (mask & 0xffu) == 0;
      // The byte without channel bits is not sent. For a mask of 0x00ffffff that is the last byte
      // in little endian order, so the offset stays 0, and the first in big endian order, so the
      // offset is 1. If both end bytes are clear, the first branch wins.
      if (pf_.bigEndian ? bottomClear : topClear)
        size = 3;
      else if (pf_.bigEndian ? topClear : bottomClear)
        size = 3, offset = 1;
    }
    // Zeroed so that the byte not sent reads as 0: with offset 1 in little endian order, 0x11 0x22
    // 0x33 become 0x33221100.
    uint8_t b[4] = {};
    Bytes got = in.bytes(size);
    std::copy(got.begin(), got.end(), b + offset);
    return fromMemory(b, pf_);
  }

  // Here w is the row length of out, not the width of r, and r is placed relative to the whole
  // rectangle.
  static void fill(Pixels& out, int w, const Rect& r, uint32_t p)
  {
    for (int y = r.y; y < r.y + r.h; y++)
      for (int x = r.x; x < r.x + r.w; x++)
        out[size_t(y) * w + x] = p;
  }

  // The length is one more than the sum of the bytes, and a 255 says that another byte follows. So
  // 255 44 is a run of 300, and a run of 256 needs 255 0.
  static size_t runLength(WireReader& in)
  {
    size_t n = 1;
    uint8_t b;
    do {
      b = in.u8();
      n += b;
    } while (b == 255);
    return n;
  }

  void tile(WireReader& in, Pixels& out, int w, const Rect& t)
  {
    uint8_t s = in.u8();
    // The low seven bits give the palette size and the top bit selects run lengths, except that
    // 127 and 129 reuse the last palette. So 0 is raw, 1 a single colour, 5 packed indices into
    // five colours, 128 plain runs and 130 runs over two colours.
    size_t P = (s == 127 || s == 129) ? lastSize_ : (s & 127);
    if (s != 127 && s != 129)
      for (size_t i = 0; i < P; i++)
        palette_[i] = cpixel(in);
    Pixels px;
    // Tested before the run-length branch, since a one-colour palette needs no further data even
    // when it is reused through 129.
    if (P == 1) {
      px.assign(size_t(t.w) * t.h, palette_[0]);
    } else if (s >= 128) {
      // Runs are counted over the tile as one flat sequence, so they may pass from one row to the
      // next.
      while (px.size() < size_t(t.w) * t.h) {
        uint32_t p;
        size_t n = 1;
        if (P == 0) {
          p = cpixel(in);
          n = runLength(in);
        } else {
          // The top bit tells that a run length follows; without it the index stands for one
          // pixel. The bytes 0x83 4 are five pixels of entry 3.
          uint8_t i = in.u8();
          p = palette_[i & 127];
          if (i & 128)
            n = runLength(in);
        }
        // Leaves only this function, not the test: the tile stays zero in out and decoding goes on
        // with the next one.
        ASSERT_LE(px.size() + n, size_t(t.w) * t.h) << "run beyond the tile";
        px.insert(px.end(), n, p);
      }
    } else if (P > 0) {
      // The narrowest width that holds an index: three or four colours take 2 bits, five to
      // sixteen take 4.
      int bits = P <= 2 ? 1 : P <= 4 ? 2 : P <= 16 ? 4 : 8;
      for (int y = 0; y < t.h; y++) {
        // Each row starts on a new byte, with its leftmost pixel in the highest bits. At 2 bits,
        // 0xb0 gives the indices 2, 3, 0, 0; at 1 bit, a row of 12 takes two bytes and leaves four
        // bits unused.
        uint8_t byte = 0;
        int left = 0;
        for (int x = 0; x < t.w; x++) {
          if (left == 0) {
            byte = in.u8();
            left = 8;
          }
          left -= bits;
          px.push_back(palette_[(byte >> left) & ((1 << bits) - 1)]);
        }
      }
    } else {
      for (int i = 0; i < t.w * t.h; i++)
        px.push_back(cpixel(in));
    }
    if (P > 0)
      lastSize_ = P;
    for (int y = 0; y < t.h; y++)
      for (int x = 0; x < t.w; x++)
        out[size_t(t.y + y) * w + t.x + x] = px[size_t(y) * t.w + x];
  }

  WirePixelFormat pf_;
  uint32_t palette_[128] = {};
  // The palette size that 127 and 129 take up again. It lasts from tile to tile and from rectangle
  // to rectangle, and tiles without a palette leave it alone.
  size_t lastSize_ = 0;
};

// Decodes the picture at the front of the reader and leaves the reader just behind it. JRLE needs
// this, since its JPEG segments come without a length.
Image decodeJpeg(WireReader& in)
{
  Bytes data = in.rest();
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  // The standard handler exits the program on a fatal error, so a broken picture ends the whole
  // run.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  Image img(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  std::vector<JSAMPLE> row(cinfo.output_width * 3);
  for (int y = 0; y < img.height(); y++) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (int x = 0; x < img.width(); x++)
      img.at(x, y) = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255};
  }
  // Reads on to the end of the image, so the count of unused bytes is right only after this call.
  // It must also be taken before cinfo is destroyed.
  jpeg_finish_decompress(&cinfo);
  // What libjpeg did not consume belongs to the next item.
  size_t used = data.size() - cinfo.src->bytes_in_buffer;
  jpeg_destroy_decompress(&cinfo);
  in = WireReader(Bytes(data.begin() + used, data.end()));
  return img;
}

// The mean absolute difference per colour sample, alpha left out: one channel off by 6 everywhere
// gives 2. Both pictures must have the same size, which the callers assert first.
double meanDifference(const Image& a, const Image& b)
{
  double sum = 0;
  for (int y = 0; y < a.height(); y++)
    for (int x = 0; x < a.width(); x++)
      sum += std::abs(a.at(x, y).r - b.at(x, y).r) + std::abs(a.at(x, y).g - b.at(x, y).g) +
             std::abs(a.at(x, y).b - b.at(x, y).b);
  return sum / (3.0 * a.width() * a.height());
}

WirePixelFormat channelsHigh()
{
  // Colour in bits 8 to 31: compact pixels are the last three bytes.
  WirePixelFormat pf = WirePixelFormat::rgb888();
  pf.redShift = 24;
  pf.greenShift = 16;
  pf.blueShift = 8;
  return pf;
}

struct FormatCase {
  const char* name;
  WirePixelFormat pf;
};

const FormatCase kFormats[] = {
  {"rgb888", WirePixelFormat::rgb888()},
  {"bgr888", WirePixelFormat::bgr888()},
  {"rgb888BigEndian", WirePixelFormat::rgb888BigEndian()},
  {"channelsHigh", channelsHigh()},
  {"rgba8888BigEndian", WirePixelFormat::rgba8888BigEndian()},
  {"rgb565", WirePixelFormat::rgb565()},
  {"rgb565BigEndian", WirePixelFormat::rgb565BigEndian()},
  {"bgr233", WirePixelFormat::bgr233()},
  {"pal8", WirePixelFormat::pal8()},
};

// Two rectangles in a row, so that stream and palette state carry over.
const Rect kRects[] = {{5, 3, 140, 85}, {70, 40, 90, 60}};

TEST(EncoderRoundTrip, LosslessEncodingsDecodeToThePackedPixels)
{
  Image image = Image::testPattern(160, 100);
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    const WirePixelFormat& pf = f.pf;
    struct Case {
      const char* name;
      std::unique_ptr<RectEncoder> encoder;
      std::function<Pixels(ReferenceDecoder&, WireReader&, int, int)> decode;
    };
    // One stream for each compressing encoder, new for each format as the encoders are. The
    // lambdas below hold references to them, so they must live as long as cases.
    Inflater zlibStream, zrleStream;
    std::vector<Case> cases;
    cases.push_back({"Raw", makeRectEncoder(encoding::Raw, false),
                     [](ReferenceDecoder& d, WireReader& in, int w, int h) { return d.raw(in, w, h); }});
    cases.push_back({"RRE", makeRectEncoder(encoding::RRE, false),
                     [](ReferenceDecoder& d, WireReader& in, int w, int h) { return d.rre(in, w, h); }});
    cases.push_back({"Hextile", makeRectEncoder(encoding::Hextile, false),
                     [](ReferenceDecoder& d, WireReader& in, int w, int h) { return d.hextile(in, w, h); }});
    cases.push_back({"Zlib", makeRectEncoder(encoding::Zlib, false),
                     [&](ReferenceDecoder& d, WireReader& in, int w, int h) { return d.zlib(in, w, h, zlibStream); }});
    cases.push_back({"ZRLE", makeRectEncoder(encoding::ZRLE, false),
                     [&](ReferenceDecoder& d, WireReader& in, int w, int h) { return d.zrle(in, w, h, zrleStream); }});
    const std::pair<const char*, TileMode> modes[] = {
      {"TRLE auto", TileMode::Auto}, {"TRLE raw", TileMode::RawTiles},
      {"TRLE packed", TileMode::PackedPalette}, {"TRLE plain rle", TileMode::PlainRle},
      {"TRLE palette rle", TileMode::PaletteRle}};
    // The tile size of 16 stands both in the encoder and in the decode call, and the two must
    // agree.
    for (const auto& [name, mode] : modes)
      cases.push_back({name, std::make_unique<TrleEncoder>(16, mode),
                       [](ReferenceDecoder& d, WireReader& in, int w, int h) { return d.trle(in, w, h, 16); }});

    for (Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Shared by both rectangles but not between encoders, so that its palette follows what this
      // one encoder has sent.
      ReferenceDecoder decoder(pf);
      for (const Rect& r : kRects) {
        WireReader in(c.encoder->encode(image, r, pf));
        EXPECT_EQ(packRect(image, r, pf), c.decode(decoder, in, r.w, r.h));
        EXPECT_TRUE(in.atEnd());
      }
    }
  }
}

TEST(EncoderRoundTrip, HextileRawTilesAndPaletteReuse)
{
  Image image = Image::testPattern(160, 100);
  WirePixelFormat pf = WirePixelFormat::rgb565();
  Rect r{0, 0, 160, 100};
  WireReader raw(encodeHextile(image, r, pf, HextileMode::RawTiles));
  ReferenceDecoder d(pf);
  EXPECT_EQ(packRect(image, r, pf), d.hextile(raw, r.w, r.h));

  // A single-coloured area twice: the second rectangle reuses the palette.
  Image solid(32, 32, {10, 20, 30, 255});
  TrleEncoder trle;
  Bytes first = trle.encode(solid, {0, 0, 16, 16}, pf);
  Bytes second = trle.encode(solid, {0, 0, 16, 16}, pf);
  EXPECT_EQ(1, first[0]);
  // The first tile is 1 and its colour; the second is the single byte 129, as the reused palette
  // of one colour says everything.
  EXPECT_EQ((Bytes{129}), second);
}

TEST(EncoderRoundTrip, JpegAndJrleKeepThePicture)
{
  Image image = Image::testPattern(160, 100);
  Rect r{5, 3, 100, 40};
  WireReader jpeg(encodeJpeg(image, r, 95));
  Image decoded = decodeJpeg(jpeg);
  ASSERT_EQ(r.w, decoded.width());
  ASSERT_EQ(r.h, decoded.height());
  EXPECT_LT(meanDifference(image.crop(r), decoded), 8.0);
  EXPECT_TRUE(jpeg.atEnd());

  WirePixelFormat pf = WirePixelFormat::rgb888();
  JrleEncoder jrle(JrleMode::Alternate, 60, 95);
  WireReader in(jrle.encode(image, r, pf));
  // Decoder and inflate stream serve all ZRLE segments of the rectangle, carrying on across the
  // JPEG segments in between.
  ReferenceDecoder zrle(pf);
  Inflater stream;
  int segments[2] = {0, 0};
  for (int top = 0; top < r.h; top += 16) {
    int bandHeight = std::min(16, r.h - top);
    for (int left = 0; left < r.w;) {
      // A segment may announce more than is left of the band; only the rest counts.
      int w = std::min<int>(in.u16(), r.w - left);
      int type = in.u8();
      // Must stop the test, as type is the index into segments.
      ASSERT_LE(type, 1);
      segments[type]++;
      Rect seg{r.x + left, r.y + top, w, bandHeight};
      if (type == 0) {
        Image part = decodeJpeg(in);
        ASSERT_EQ(w, part.width());
        ASSERT_EQ(bandHeight, part.height());
        EXPECT_LT(meanDifference(image.crop(seg), part), 12.0);
      } else {
        EXPECT_EQ(packRect(image, seg, pf), zrle.zrle(in, w, bandHeight, stream));
      }
      left += w;
    }
  }
  EXPECT_TRUE(in.atEnd());
  // The 40 rows make bands of 16, 16 and 8, so the six segments come to two a band.
  EXPECT_EQ(3, segments[0]);
  EXPECT_EQ(3, segments[1]);
}

} // namespace
} // namespace zortest
