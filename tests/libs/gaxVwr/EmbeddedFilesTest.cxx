/*
 * Checks the images and fonts built into the program by looking them up by name, decoding them and
 * comparing the result with figures held here. expectedImages is the shared list of names and
 * sizes that drives the registration, density and contact sheet tests, so a new image has to be
 * entered there first. FontFile reads the font format without the library's own reader, which lets
 * the drawing test compare qnutil::Font pixel by pixel with a second reading. Two tests also save
 * PNG sheets to look at. Tests that change the global qnutil::ppmm unset it again before going on.
 */
#include "libs/gaxVwr/EmbeddedFiles.h"

#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/Animation.h"
#include "lib2/qnutil/Font.h"
#include "lib2/qnutil/NamedImagePixelBuffer.h"
#include "lib2/qnutil/PngFile.h"
#include "lib2/qnutil/ProductInfo.h"
#include "lib2/qnutil/Resource.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/tx/TXWindowIcon.h"
#include "tests/support/Deflater.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using rfb::Point;

namespace {

  // These are the names qnutil::Font::get takes; the resource behind each has ".gz" added. The
  // order also sets the row on the saved font sheet, 18 pixels per font.
  const char* const fontNames[] = {"helv15", "helvB15", "helv16", "helvB16"};

  // The images and their sizes in pixels, as the rest of the program
  // relies on them.
  std::map<std::string, Point> expectedImages() {
    // Names are assigned by key, so one listed twice would silently keep its last size. The count
    // of 93 in the first test shows such a slip.
    std::map<std::string, Point> m;
    auto square = [&m](int size, std::initializer_list<const char*> names) {
      for (const char* n : names) m[n] = Point(size, size);
    };
    square(16, {"tcpConnect.png", "tcpConnectOnline.png", "viewerOverlay16x16.png", "cloudOffline.png",
                "cloudOnline.png", "zorviewer16x16.png"});
    square(32, {"tcpConnect@2x.png", "tcpConnectOnline@2x.png"});
    square(44, {"security_bar_close.png", "StripesTileRed.png", "StripesTileGreen.png"});
    // Each of the nine bases gives three entries, 27 in all; the plain name is the 32 pixel
    // drawing, not the smallest.
    for (const char* base : {"new", "save", "close", "options", "fullScreen", "ctrlAltDel", "info",
                             "chatTb", "ftTb"}) {
      m[std::string(base) + ".png"] = Point(32, 32);
      m[std::string(base) + "16x16.png"] = Point(16, 16);
      m[std::string(base) + "24x24.png"] = Point(24, 24);
    }
    square(48, {"bannerStatusQuestion@2x.png", "bannerStatusWarning@2x.png", "bannerStatusError@2x.png",
                "bannerStatusUnencrypted@2x.png", "bannerStatusOk@2x.png", "FTFiles.png",
                "FTFileUNIX.png", "FTFolderUNIX.png", "zorviewer48x48.png"});
    square(88, {"viewerOverlay@2x.png"});
    square(32, {"FTClose.png", "FTCloseActive.png", "FTPause.png", "FTPauseActive.png", "FTPlay.png",
                "FTPlayActive.png", "FTRetry.png", "FTRetryActive.png"});
    square(17, {"FTFail.png"});
    m["cloud.png"] = Point(26, 18);
    square(96, {"statusError@2x.png", "statusWarning@2x.png", "statusInfo@2x.png",
                "statusQuestion@2x.png"});
    char name[32];
    for (int i = 0; i < 12; i++) {
      snprintf(name, sizeof(name), "spinner%02d.png", i);
      m[name] = Point(48, 48);
      snprintf(name, sizeof(name), "spinnerblack%02d.png", i);
      m[name] = Point(48, 48);
    }
    square(32, {"infoframe_success@2x.png", "infoframe_warning@2x.png", "infoframe_error@2x.png",
                "infoframe_locked@2x.png", "infoframe_notify@2x.png", "infoframe_preference@2x.png",
                "infoframe_default@2x.png"});
    return m;
  }

  // Copies the resource out. An unknown name gives an empty vector rather than an error, so
  // callers test for empty before they index into the bytes. The name must be complete, with its
  // ".png" or ".gz".
  std::vector<uint8_t> resourceBytes(const std::string& name) {
    qnutil::Resource r = qnutil::findResource(name.c_str());
    if (!r.data) return {};
    const uint8_t* p = static_cast<const uint8_t*>(r.data);
    return std::vector<uint8_t>(p, p + r.size);
  }

  // The font file read by the test itself: its height, its page starts and
  // each code point's record and bitmap.
  struct FontFile {
    // One record with its bitmap. x and y shift the bitmap from the pen position and the top of
    // the line; advance moves the pen on and need not equal width.
    struct Glyph {
      int advance, x, y, width, rows;
      std::vector<uint8_t> bits;
      uint32_t offset;
      // Rows are padded to whole bytes and the leftmost pixel is the highest bit. With width 10 a
      // row takes 2 bytes, so pixel (9, 1) is byte 1 * 2 + 1 = 3 under mask 0x40. Nothing is range
      // checked: px and py must lie inside the bitmap.
      bool ink(int px, int py) const {
        return bits[size_t(py) * ((width + 7) / 8) + px / 8] & (0x80 >> (px % 8));
      }
      // The first and last rows with ink, in line coordinates; -1 without.
      std::pair<int, int> inkRows() const {
        int first = -1, last = -1;
        for (int r = 0; r < rows; r++)
          for (int c = 0; c < width; c++)
            if (ink(c, r)) {
              if (first < 0) first = y + r;
              last = y + r;
            }
        return {first, last};
      }
    };

    // The unzipped file is big-endian: a 16-bit height, a 16-bit page count n, n 32-bit page
    // starts, then 128 records of 10 bytes for each page, then the bitmaps.
    explicit FontFile(const char* name) {
      zortest::Bytes d = zortest::gunzip(resourceBytes(std::string(name) + ".gz"));
      auto u16 = [&d](size_t o) { return d[o] << 8 | d[o + 1]; };
      auto u32 = [&d](size_t o) { return uint32_t(d[o]) << 24 | d[o + 1] << 16 | d[o + 2] << 8 | d[o + 3]; };
      height = u16(0);
      int n = u16(2);
      // The page at code point 0 is implied and has no start in the file, hence n + 1 pages of
      // records. It is left out of starts, which holds just what the file lists.
      std::vector<uint32_t> pages = {0};
      for (int i = 0; i < n; i++) pages.push_back(u32(4 + 4 * i));
      starts.assign(pages.begin() + 1, pages.end());
      // With n = 13 the records begin at 4 + 52 = 56 and the bitmaps at 56 + 1280 * 14 = 17976;
      // 1280 is 128 records of 10 bytes.
      size_t records = 4 + 4 * size_t(n), bitmaps = records + 1280 * size_t(n + 1);
      for (size_t p = 0; p < pages.size(); p++)
        for (uint32_t i = 0; i < 128; i++) {
          size_t o = records + 10 * (p * 128 + i);
          // Record bytes 0 to 3 are the bitmap's offset, 4 and 5 the advance, then x, y, width and
          // rows. x and y go through int8_t because they are signed: 0xff must read as -1, not
          // 255.
          Glyph g{u16(o + 4), int8_t(d[o + 6]), int8_t(d[o + 7]), d[o + 8], d[o + 9], {}, u32(o)};
          size_t from = bitmaps + g.offset;
          g.bits.assign(d.begin() + from, d.begin() + from + (g.width + 7) / 8 * g.rows);
          glyphs[pages[p] + i] = g;
        }
    }
    // A code point on no page gets the glyph of code point 0, which is present because page 0 is
    // always read.
    const Glyph& glyph(uint32_t c) const {
      auto it = glyphs.find(c);
      return it == glyphs.end() ? glyphs.at(0) : it->second;
    }
    // Compares bitmap offsets, not pixels. It holds both for a code point on no page and for one
    // whose record points at the bitmap of code point 0.
    bool isMissingMark(uint32_t c) const { return glyph(c).offset == glyphs.at(0).offset; }

    int height;
    std::vector<uint32_t> starts;
    std::map<uint32_t, Glyph> glyphs;
  };

  // Takes each pixel as 0xRRGGBB, as in the rgb888 buffers passed here, and writes it fully
  // opaque.
  void savePng(rfb::ManagedPixelBuffer& pb, const std::string& name) {
    zortest::Image image(pb.width(), pb.height());
    for (int y = 0; y < pb.height(); y++)
      for (int x = 0; x < pb.width(); x++) {
        uint32_t p = pb.getPixel(Point(x, y));
        image.at(x, y) = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
      }
    zortest::savePng(image, name);
  }

}

TEST(EmbeddedFiles, EveryNameIsRegisteredAtItsSize) {
  std::map<std::string, Point> images = expectedImages();
  EXPECT_EQ(93u, images.size());
  // The 93 images and the four fonts make up the whole table, so an added file fails here until
  // this test knows of it.
  EXPECT_EQ(97, gaxVwr::embeddedFileCount);
  std::set<std::string> table;
  for (int i = 0; i < gaxVwr::embeddedFileCount; i++) table.insert(gaxVwr::embeddedFiles[i].name);
  std::set<int> colourTypes;
  for (const auto& image : images) {
    EXPECT_EQ(1u, table.count(image.first)) << image.first;
    std::vector<uint8_t> png = resourceBytes(image.first);
    ASSERT_FALSE(png.empty()) << image.first;
    qnutil::PngFile file(int(png.size()), png.data(), true, image.first.c_str());
    EXPECT_EQ(image.second, file.getSize()) << image.first;
    // In a PNG the header's bit depth is byte 24 and its colour type byte 25. A palette image of 4
    // bits thus gives 0x304.
    colourTypes.insert(png[25] << 8 | png[24]);
  }
  // Palettes of 8 and 4 bits, grey with alpha and RGBA.
  EXPECT_EQ((std::set<int>{0x308, 0x304, 0x408, 0x608}), colourTypes);
  for (const char* font : fontNames) EXPECT_FALSE(resourceBytes(std::string(font) + ".gz").empty());
  // Near misses: wrong case, no extension, and one past the last spinner frame, 11. Lookup has to
  // match the exact name.
  for (const char* absent : {"New.png", "new", "helv15", "HELV15.gz", "spinner12.png"})
    EXPECT_EQ(nullptr, qnutil::findResource(absent).data) << absent;
}

TEST(EmbeddedFiles, EveryBaseNameLoadsAtEveryDensity) {
  std::set<std::string> bases;
  for (const auto& image : expectedImages()) {
    // "<base><W>x<H>.png" is a variant for one size only.
    int w, h;
    char tail[8];
    size_t digits = image.first.find_first_of("0123456789");
    if (digits != std::string::npos &&
        sscanf(image.first.c_str() + digits, "%dx%d%7s", &w, &h, tail) == 3 && !strcmp(tail, ".png"))
      continue;
    std::string base = image.first.substr(0, image.first.size() - 4);
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "@2x") == 0) base.resize(base.size() - 3);
    bases.insert(base);
  }
  zortest::LogCapture log("NamedImagePixelBuffer");
  for (int ppmm : {1, 4, 6, 8, 32}) {
    // The setting is global, so each value is unset with the same 50 before the next. The check
    // inside the loop is an EXPECT, which lets the unset run even after a failure.
    qnutil::ppmm.setInt(ppmm, 50);
    for (const std::string& base : bases) {
      qnutil::NamedImagePixelBuffer image(base.c_str());
      EXPECT_GT(image.width(), 0) << base << " at ppmm " << ppmm;
    }
    qnutil::ppmm.unset(50);
  }
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(EmbeddedFiles, NamedImagesPickTheirVariants) {
  auto size = [](const char* name, Point asked = Point()) {
    qnutil::NamedImagePixelBuffer image(name, asked);
    return Point(image.width(), image.height());
  };
  // "new" has a 32 pixel drawing and none of 20, so the second case needs scaling.
  // "bannerStatusOk" exists only as a 48 pixel @2x file and must come out at half that. At ppmm 8
  // "new" doubles to 64.
  EXPECT_EQ(Point(32, 32), size("new"));
  EXPECT_EQ(Point(20, 20), size("new", Point(20, 20)));
  EXPECT_EQ(Point(24, 24), size("bannerStatusOk"));
  EXPECT_EQ(Point(26, 18), size("cloud"));
  qnutil::ppmm.setInt(8, 50);
  EXPECT_EQ(Point(64, 64), size("new"));
  qnutil::ppmm.unset(50);

  // At 16x16 the small drawing itself, unscaled.
  qnutil::NamedImagePixelBuffer small("new", Point(16, 16));
  std::vector<uint8_t> png = resourceBytes("new16x16.png");
  qnutil::PngFile file(int(png.size()), png.data(), true);
  rfb::ManagedPixelBuffer direct(&file);
  ASSERT_EQ(16, small.width());
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) ASSERT_EQ(direct.getPixel(Point(x, y)), small.getPixel(Point(x, y)));
}

TEST(EmbeddedFiles, TheApplicationIconHasBothSizes) {
  TXWindowIcon icon("zorviewer");
  ASSERT_EQ(&icon, TXWindowIcon::defaultIcon());
  // Each size is stored as width, height and then its pixels: 2 + 16 * 16 = 258 values, then 2 +
  // 48 * 48 = 2306, together 2564. The second size therefore starts at index 258.
  ASSERT_EQ(2564, icon.length());
  EXPECT_EQ(16u, icon.data()[0]);
  EXPECT_EQ(16u, icon.data()[1]);
  EXPECT_EQ(48u, icon.data()[258]);
  EXPECT_EQ(48u, icon.data()[259]);
}

TEST(EmbeddedFiles, FontsHaveLegibleLatinGlyphs) {
  std::vector<uint32_t> printable;
  // The space, like the no-break space 0xa0 below, is left out because each listed character must
  // have ink.
  for (uint32_t c = 0x21; c < 0x7f; c++) printable.push_back(c);
  // Latin-1 letters and signs; the soft hyphen has no drawing of its own.
  for (uint32_t c = 0xa1; c <= 0xff; c++)
    if (c != 0xad) printable.push_back(c);
  const char* accented = "\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd"
    "\u00ce\u00cf\u00d1\u00d2\u00d3\u00d4\u00d5\u00d6\u00d9\u00da\u00db\u00dc\u00dd\u00e0\u00e1\u00e2"
    "\u00e3\u00e4\u00e5\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed\u00ee\u00ef\u00f1\u00f2\u00f3\u00f4"
    "\u00f5\u00f6\u00f9\u00fa\u00fb\u00fc\u00fd\u00ff";
  // Runs in step with accented, one base letter for each of its 53 code points. Adding to one
  // string without the other would compare the wrong pairs.
  const char* bases = "AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuyy";

  for (const char* name : fontNames) {
    FontFile f(name);
    bool fifteen = f.height == 15;
    EXPECT_EQ(strcmp(name, "helv15") ? 13u : 17u, f.starts.size()) << name;
    for (uint32_t c : printable) {
      const FontFile::Glyph& g = f.glyph(c);
      auto rows = g.inkRows();
      EXPECT_FALSE(f.isMissingMark(c)) << name << " U+" << std::hex << c;
      EXPECT_GE(rows.first, 0) << name << " U+" << std::hex << c;
      EXPECT_LT(rows.second, f.height) << name << " U+" << std::hex << c;
    }
    const char* p = accented;
    for (const char* b = bases; *b; b++) {
      unsigned c;
      qnutil::nextCodePoint(p, nullptr, c);
      // An accented letter whose accent was lost would have the same bitmap as its base letter.
      EXPECT_NE(f.glyph(c).bits, f.glyph(uint32_t(*b)).bits) << name << " U+" << std::hex << c;
    }
    for (uint32_t c = 'A'; c <= 'Z' && fifteen; c++)
      EXPECT_EQ(3, f.glyph(c).inkRows().first) << name << " " << char(c);
    // Descenders must reach the last row of the line, row 14 in a font 15 high; the check above
    // already keeps ink from going below it.
    for (uint32_t c : {'g', 'p', 'y'}) EXPECT_EQ(f.height - 1, f.glyph(c).inkRows().second) << name;
  }
  FontFile helv15("helv15");
  EXPECT_EQ(1, std::count(helv15.starts.begin(), helv15.starts.end(), 0x2080u));
  // 0x2080 + 0x2C is U+20AC, the euro sign, which is on the page starting at 0x2080.
  EXPECT_FALSE(helv15.isMissingMark(0x2080 + 0x2C));
}

TEST(EmbeddedFiles, DrawnTextIsTheFontsGlyphsSideBySide) {
  // Mixes accented letters, signs, a Chinese character and a final byte that is never valid in
  // UTF-8, so the fallback glyph and the decoding of bad input are compared too.
  const char* sentence = "Gr\u00fc\u00dfe: \u00e4 5 \u20ac\u2026 gyp \u4e00\xff";
  rfb::ManagedPixelBuffer sheet(rfb::PixelFormat::rgb888(), Point(240, 4 * 18));
  sheet.fillRect(sheet.getRect(), 0xffffff);
  for (int i = 0; i < 4; i++) {
    const char* name = fontNames[i];
    plat::LinkedPtr<qnutil::Font> font;
    try {
      font = qnutil::Font::get(name);
    } catch (plat::Exception& e) {
      FAIL() << e.str();
    }
    FontFile f(name);
    ASSERT_EQ(f.height, font->height);
    Point pen(4, i * 18);
    rfb::ManagedPixelBuffer drawn(rfb::PixelFormat::rgb888(), Point(240, f.height));
    rfb::ManagedPixelBuffer placed(rfb::PixelFormat::rgb888(), Point(240, f.height));
    drawn.fillRect(drawn.getRect(), 0xffffff);
    placed.fillRect(placed.getRect(), 0xffffff);
    // Starting 4 pixels in leaves room for a glyph with a negative x. The loop below has to start
    // at the same place.
    Point origin(4, 0);
    font->drawText(&drawn, sentence, &origin, 0);
    font->drawText(&sheet, sentence, &pen, 0);

    // The same, placed glyph by glyph from the file.
    int x = 4;
    const char* p = sentence;
    unsigned c;
    // Uses the library's own decoder, so this checks glyph choice and placement, not the decoding
    // itself.
    while (qnutil::nextCodePoint(p, nullptr, c)) {
      const FontFile::Glyph& g = f.glyph(c);
      for (int r = 0; r < g.rows; r++)
        for (int k = 0; k < g.width; k++) {
          Point at(x + g.x + k, g.y + r);
          // Ink outside the one-line buffer is dropped, so the comparison covers only what falls
          // within the line.
          if (g.ink(k, r) && placed.getRect().contains(at)) placed.setPixelAt(at, 0);
        }
      x += g.advance;
    }
    // The text width is the sum of the advances, the last glyph's included, whatever the extent of
    // the ink.
    EXPECT_EQ(x - 4, font->textWidth(sentence)) << name;
    for (int y = 0; y < f.height; y++)
      for (int px = 0; px < 240; px++)
        ASSERT_EQ(placed.getPixel(Point(px, y)), drawn.getPixel(Point(px, y)))
          << name << " at " << px << "," << y;
  }
  savePng(sheet, "embedded-fonts.png");
}

TEST(EmbeddedFiles, TheSpinnerFramesAnimate) {
  struct Target : rfb::RenderingHandler {
    void rectDamaged(const rfb::Rect& r) override { damaged.push_back(r); }
    std::vector<rfb::Rect> damaged;
  } target;
  rfb::ManagedPixelBuffer screen(rfb::PixelFormat::rgb888(), Point(300, 200));
  screen.fillRect(screen.getRect(), 0x204060);
  target.renderBuffer = &screen;
  // Declared before the animation, so it is destroyed after it.
  plat::TimerManager timers;
  qnutil::Animation spinner;
  char name[32];
  for (int i = 0; i < 12; i++) {
    snprintf(name, sizeof(name), "spinner%02d.png", i);
    qnutil::Resource r = qnutil::findResource(name);
    spinner.addPngFrame(r.size, r.data);
  }
  spinner.start(&target, Point(100, 50), 100);
  // start draws the first frame at once, without a timer: a 48 pixel frame at (100, 50) damages up
  // to (148, 98).
  ASSERT_EQ(1u, target.damaged.size());
  EXPECT_EQ(rfb::Rect(100, 50, 148, 98), target.damaged[0]);
  for (int n = 1; n <= 12; n++) {
    // Moving the due time into the past makes the timer fire on the next call, so the test need
    // not wait out the interval.
    spinner.timer.due = plat::monotonicTime() - 1;
    timers.processTimers();
  }
  // One rectangle from start and one from each of 12 ticks. With 12 frames the last tick goes past
  // the final frame, so the animation must carry on rather than stop there.
  EXPECT_EQ(13u, target.damaged.size());
  spinner.stop();
}

// Every picture on grey, one to a cell, saved for a person to look at
// (embedded-images.png). Each decodes to a picture of its size that shows
// on the grey, is not one flat colour and is no other's picture; each
// lands in its own cell alone.
TEST(EmbeddedFiles, ContactSheetOfEveryImage) {
  // 100 cells hold the 93 images, and the largest, 96 pixels, fits with its margin: 96 + 2 = 98.
  const int cell = 100, columns = 10, margin = 2;
  const uint32_t grey = 0xb0b0b0;
  std::map<std::string, Point> images = expectedImages();
  ASSERT_LE(images.size(), size_t(columns * columns));
  rfb::ManagedPixelBuffer sheet(rfb::PixelFormat::rgb888(), Point(columns * cell, columns * cell));
  sheet.fillRect(sheet.getRect(), grey);
  // The same drawing on purpose, in the order of their names.
  const std::set<std::pair<std::string, std::string>> drawnAlike = {
    {"info.png", "infoframe_notify@2x.png"}, {"infoframe_preference@2x.png", "options.png"}};
  std::map<std::vector<uint32_t>, std::string> pictures;
  int i = 0;
  for (const auto& image : images) {
    SCOPED_TRACE(image.first);
    std::vector<uint8_t> png = resourceBytes(image.first);
    ASSERT_FALSE(png.empty());
    std::unique_ptr<rfb::ManagedPixelBuffer> pixels;
    try {
      qnutil::PngFile file(int(png.size()), png.data(), true, image.first.c_str());
      pixels.reset(new rfb::ManagedPixelBuffer(&file));
    } catch (plat::Exception& e) {
      FAIL() << e.str();
    }
    ASSERT_EQ(image.second, Point(pixels->width(), pixels->height()));
    ASSERT_LE(pixels->width() + margin, cell);
    ASSERT_LE(pixels->height() + margin, cell);
    std::vector<uint32_t> decoded;
    for (int y = 0; y < pixels->height(); y++)
      for (int x = 0; x < pixels->width(); x++) decoded.push_back(pixels->getPixel(Point(x, y)));
    // emplace leaves the earlier entry in place when the pixels are already known, so
    // added.first->second names the image that came first.
    auto added = pictures.emplace(decoded, image.first);
    if (!added.second) {
      EXPECT_EQ(1u, drawnAlike.count({added.first->second, image.first}))
        << "the same picture as " << added.first->second;
    }

    // Cells fill row by row: image 23 goes to column 3 of row 2, with its corner at (300, 200) and
    // the picture at (302, 202).
    rfb::Rect cellRect(i % columns * cell, i / columns * cell, i % columns * cell + cell,
                       i / columns * cell + cell);
    rfb::Rect placed = pixels->getRect() + (cellRect.tl + Point(margin, margin));
    // Blending over the grey leaves it showing through transparent pixels, so a fully transparent
    // image fails the changed check below.
    pixels->applyPixelOp(Point(0, 0), &sheet, placed, rfb::pixelOpOver);
    std::set<uint32_t> shown;
    int changed = 0, outside = 0;
    for (int y = cellRect.tl.y; y < cellRect.br.y; y++)
      for (int x = cellRect.tl.x; x < cellRect.br.x; x++) {
        uint32_t p = sheet.getPixel(Point(x, y));
        if (placed.contains(Point(x, y))) {
          // Grey showing through counts as a colour here: a plain shape on a transparent ground
          // gives two, while a solid block of one colour gives one and fails.
          shown.insert(p);
          changed += p != grey;
        } else {
          outside += p != grey;
        }
      }
    EXPECT_GT(changed, 0);
    EXPECT_GT(shown.size(), 1u);
    EXPECT_EQ(0, outside);
    i++;
  }
  savePng(sheet, "embedded-images.png");
}
