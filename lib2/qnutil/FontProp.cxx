/*
 * Decompresses an embedded font resource, then looks up and paints its glyphs. load feeds the
 * resource through a zlib stream into the constructor, which copies what it reads into its own
 * arrays, so the streams can end with load. After that, drawChar and charWidth both go through
 * glyph, so a character is drawn and advanced by the same record.
 */
#include "lib2/qnutil/FontProp.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/ZlibInStream.h"
#include "lib2/qnutil/Resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qnutil {

  FontProp::FontProp(rdr::InStream& in) {
    height = in.readU16();
    int pages = in.readU16();
    // Checked before the tables are sized by it: at 1023 pages the glyph table has 1024 x 128 =
    // 131072 records.
    if (pages > maxPages) throw plat::Exception("Bad font data");
    pageStarts = plat::MBuf<int>(pages + 2);
    pageStarts[0] = 0;
    for (int i = 1; i <= pages; i++) pageStarts[i] = static_cast<int>(in.readU32());
    // Ends the page search in glyph, which has no count to go by.
    pageStarts[pages + 1] = -1;

    glyphs = plat::MBuf<Glyph>((pages + 1) * 128);
    uint64_t bitmapEnd = 0;
    for (int i = 0; i < glyphs.length(); i++) {
      // The stream keeps what follows its checkpoint: one record at a time.
      in.setCheckpoint();
      Glyph& g = glyphs[i];
      g.offset = in.readU32();
      g.advance = in.readU16();
      g.x = in.readS8();
      g.y = in.readS8();
      g.width = in.readU8();
      g.rows = in.readU8();
      // Summed in 64 bits, since an offset near 4 GiB plus the bitmap would wrap in 32. Width 10
      // and 3 rows take 2 x 3 = 6 bytes.
      uint64_t glyphEnd = uint64_t(g.offset) + uint64_t((g.width + 7) / 8) * g.rows;
      if (glyphEnd > bitmapEnd) bitmapEnd = glyphEnd;
    }
    if (bitmapEnd > maxBitmapBytes) throw plat::Exception("Bad font data");
    bitmaps = plat::MBuf<unsigned char>(static_cast<int>(bitmapEnd));
    for (size_t done = 0; done < bitmapEnd;) {
      in.setCheckpoint();
      size_t n = std::min<size_t>(bitmapEnd - done, 4096);
      // readBytes may hand out its own window instead of filling the buffer.
      const uint8_t* read = in.readBytes(bitmaps.data() + done, n);
      if (read != bitmaps.data() + done) memcpy(bitmaps.data() + done, read, n);
      done += n;
    }
  }

  FontProp* FontProp::load(const char* name) {
    try {
      char fileName[256];
      snprintf(fileName, sizeof(fileName), "%s.gz", name);
      Resource r = findResource(fileName);
      if (!r.data) throw plat::Exception("resource not found");
      rdr::MemInStream compressed(r.data, r.size);
      rdr::ZlibInStream in(0, true);
      in.setUnderlying(&compressed, -1);
      return new FontProp(in);
    } catch (plat::Exception& e) {
      throw plat::ExceptionFmt("Failed to read font %s: %s", name, e.str());
    }
  }

  // 0x20AC is looked up as page start 0x2080 and index 44 in that page; without such a page
  // glyphs[0] stands in.
  const FontProp::Glyph& FontProp::glyph(unsigned c) const {
    if (c < 128) return glyphs[c];
    int start = static_cast<int>(c & ~127u);
    // Code points beyond int never match a page: pages start at int values.
    if (c <= 0x7fffffffu) {
      for (int page = 1; pageStarts[page] != -1; page++)
        if (pageStarts[page] == start) return glyphs[page * 128 + (c & 127)];
    }
    return glyphs[0];
  }

  void FontProp::drawChar(rfb::FullFramePixelBuffer* pb, unsigned codePoint, const rfb::Point* pen,
                          unsigned pixel) {
    const Glyph& g = glyph(codePoint);
    // A glyph may have an advance and no bitmap, as a space can.
    if (g.width == 0 || g.rows == 0) return;
    rfb::Rect r(pen->x + g.x, pen->y + g.y, pen->x + g.x + g.width, pen->y + g.y + g.rows);
    pb->fillBitmap(r, pixel, bitmap(g), 0, 0);
  }

}
