/*
 * Builds small bitmap fonts in memory and registers them as compressed resources. glyph() collects
 * the glyphs, bytes() lays the file out, and registerAs() compresses and publishes it. The layout,
 * high byte first, is the height, the number of page starts, the starts, 128 records of 10 bytes
 * per page, and then the bitmaps.
 */
#ifndef TESTS_LIB2_QNUTIL_TESTFONTS_H
#define TESTS_LIB2_QNUTIL_TESTFONTS_H

#include "lib2/qnutil/Resource.h"
#include "tests/support/Deflater.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace qnutiltest {

  struct TestGlyph {
    unsigned advance;
    int x, y;
    unsigned width, rows;
    uint8_t fill;  // every bitmap byte
  };

  // Builds a font in the program's format. Every code point of a page
  // without a glyph of its own shares glyph 0, the missing mark: a 5 x 5
  // block with advance 7.
  class FontBuilder {
  public:
    FontBuilder(int height, std::vector<uint32_t> pageStarts)
      : height(height), starts(std::move(pageStarts)) {}

    // A code point is written out only if it lies below 128 or within 128 of a listed page start.
    FontBuilder& glyph(unsigned codePoint, TestGlyph g) {
      glyphs[codePoint] = g;
      return *this;
    }

    zortest::Bytes bytes() const {
      zortest::Bytes out;
      auto u16 = [&out](unsigned v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); };
      auto u32 = [&out](uint32_t v) {
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
      };
      u16(height);
      u16(static_cast<unsigned>(starts.size()));
      for (uint32_t s : starts) u32(s);
      // The missing mark's five rows come first, at offset 0; 0xf8 sets the upper five bits.
      zortest::Bytes bitmaps(5, 0xf8);
      // Page 0 is always written and is not counted in the header.
      std::vector<uint32_t> pages = {0};
      pages.insert(pages.end(), starts.begin(), starts.end());
      for (uint32_t page : pages) {
        for (uint32_t c = page; c < page + 128; c++) {
          auto it = glyphs.find(c);
          TestGlyph g = it != glyphs.end() ? it->second : missing;
          uint32_t offset = 0;
          if (it != glyphs.end()) {
            offset = static_cast<uint32_t>(bitmaps.size());
            // Rows are padded to whole bytes: 9 pixels by 3 rows take 2 x 3 = 6.
            bitmaps.insert(bitmaps.end(), (g.width + 7) / 8 * g.rows, g.fill);
          }
          u32(offset);
          u16(g.advance);
          out.insert(out.end(), {uint8_t(int8_t(g.x)), uint8_t(int8_t(g.y)), uint8_t(g.width),
                                 uint8_t(g.rows)});
        }
      }
      out.insert(out.end(), bitmaps.begin(), bitmaps.end());
      return out;
    }

    // Registers the font gzip-compressed as name ".gz"; the bytes stay until
    // exit.
    void registerAs(const std::string& name) const {
      // A list does not move its elements as it grows.
      static std::list<zortest::Bytes> kept;
      kept.push_back(zortest::gzip(bytes()));
      qnutil::registerResource((name + ".gz").c_str(), static_cast<int>(kept.back().size()),
                               kept.back().data());
    }

    // Must agree with the five bytes that open the bitmaps in bytes().
    static constexpr TestGlyph missing = {7, 1, 2, 5, 5, 0xf8};

  private:
    int height;
    std::vector<uint32_t> starts;
    std::map<uint32_t, TestGlyph> glyphs;
  };

}

#endif
