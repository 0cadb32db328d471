#include "lib2/qnutil/Font.h"

#include "lib2/rfb/ManagedPixelBuffer.h"
#include "tests/lib2/qnutil/TestFonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using qnutil::Font;
using qnutiltest::FontBuilder;
using qnutiltest::TestGlyph;
using rfb::Point;
using rfb::Rect;

namespace {

  // Letters 5 wide (4 pixels of ink), 'W' 9 wide, space 3, '.' 2 and a
  // combining mark of no advance; everything else the missing mark (7).
  class FontTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
      FontBuilder b(12, {0x300});
      for (unsigned c = 'a'; c <= 'z'; c++) b.glyph(c, TestGlyph{5, 0, 3, 4, 6, 0xf0});
      b.glyph('W', TestGlyph{9, 0, 2, 9, 7, 0xff});
      b.glyph(' ', TestGlyph{3, 0, 0, 0, 0, 0});
      b.glyph('.', TestGlyph{2, 0, 8, 1, 1, 0x80});
      b.glyph(0x301, TestGlyph{0, -3, 0, 2, 2, 0xc0});
      b.registerAs("ft_test");
    }
    void SetUp() override { font = Font::get("ft_test"); }

    std::vector<std::string> wrap(const char* text, int width, int* widest = nullptr) {
      std::vector<plat::String> lines;
      int w = font->wrapText(text, width, lines);
      if (widest) *widest = w;
      std::vector<std::string> out;
      for (const plat::String& l : lines) out.push_back(l.get());
      return out;
    }

    // How many pixels of the buffer are lit.
    static int ink(rfb::ManagedPixelBuffer& pb) {
      int n = 0;
      for (int y = 0; y < pb.height(); y++)
        for (int x = 0; x < pb.width(); x++) n += pb.getPixel(Point(x, y)) != 0;
      return n;
    }

    plat::LinkedPtr<Font> font;
  };

}

TEST_F(FontTest, TheCacheLoadsEachFontOnce) {
  EXPECT_EQ(font, Font::get("ft_test"));
  EXPECT_EQ(12, font->height);
  EXPECT_THROW(Font::get("ft_none"), plat::Exception);
}

TEST_F(FontTest, MeasuresUtf8WithMissingMarksForWhatHasNoGlyph) {
  EXPECT_EQ(0, font->textWidth(""));
  EXPECT_EQ(5 + 9 + 3 + 2, font->textWidth("aW ."));
  EXPECT_EQ(5, font->textWidth("abc", "abc" + 1));
  // U+4E00 from a page the font lacks, a lone 0xFF and U+00E9 from a page it
  // lacks: one missing mark each.
  EXPECT_EQ(7, font->textWidth("\xe4\xb8\x80"));
  EXPECT_EQ(7, font->textWidth("\xff"));
  EXPECT_EQ(5 + 7 + 5, font->textWidth("a\xff" "b"));
  EXPECT_EQ(5, font->textWidth("a\xcc\x81"));  // a combining mark adds nothing
}

TEST_F(FontTest, FitTextAndPositionAt) {
  const char* text = "aWb";
  EXPECT_EQ(text, font->fitText(text, 0));
  EXPECT_EQ(text + 1, font->fitText(text, 5));       // a character that fills it exactly fits
  EXPECT_EQ(text + 1, font->fitText(text, 13));
  EXPECT_EQ(text + 3, font->fitText(text, font->textWidth(text)));
  const char* mark = "\xcc\x81" "a";
  EXPECT_EQ(mark + 2, font->fitText(mark, 0));         // advance 0 always fits

  EXPECT_EQ(text, font->positionAt(0, text));
  EXPECT_EQ(text + 3, font->positionAt(19, text));
  EXPECT_EQ(text + 3, font->positionAt(100, text));
  // 'W' spans 5 to 14: 4 pixels in is before it, 5 after it.
  EXPECT_EQ(text + 1, font->positionAt(5 + 4, text));
  EXPECT_EQ(text + 2, font->positionAt(5 + 5, text));
}

TEST_F(FontTest, WrapsAtBlanksAndLineBreaks) {
  int widest;
  EXPECT_EQ((std::vector<std::string>{"ab", "cd"}), wrap("ab cd", 12, &widest));
  EXPECT_EQ(10, widest);
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), wrap("a\n\nb", 100));
  EXPECT_EQ((std::vector<std::string>{"ab", ""}), wrap("ab\n", 100));
  EXPECT_EQ((std::vector<std::string>{"ab", ""}), wrap("ab ", 10, &widest));
  EXPECT_EQ(10, widest);
  // A word wider than the width stays whole.
  EXPECT_EQ((std::vector<std::string>{"abcdef", "ab"}), wrap("abcdef  ab", 12, &widest));
  EXPECT_EQ(30, widest);
  EXPECT_EQ((std::vector<std::string>{"ab cd"}), wrap("ab cd", 0));
  EXPECT_EQ((std::vector<std::string>{""}), wrap("", 10));
  EXPECT_TRUE(wrap(nullptr, 10).empty());
}

TEST_F(FontTest, DrawsAlignedTextAndCutsWithAnEllipsis) {
  rfb::ManagedPixelBuffer pb(rfb::PixelFormat::rgb888(), Point(40, 20));
  pb.fillRect(pb.getRect(), 0);
  Rect r(0, 0, 40, 20);
  // Centred: "ab" is 10 wide, so it starts at 15; the line is 12 high, so
  // its top is at 4 and the letters' ink at 7.
  font->drawTextInRect(&pb, "ab", &r, 0xffffff, 1, 1, false);
  EXPECT_EQ(0xffffffu, pb.getPixel(Point(15, 7)));
  EXPECT_EQ(0u, pb.getPixel(Point(14, 7)));
  EXPECT_EQ(2 * 4 * 6, ink(pb));

  // 5 + 2 x 3 dots of 2 wide = 11: one letter and the ellipsis fit in 11.
  pb.fillRect(pb.getRect(), 0);
  Rect narrow(0, 0, 11, 12);
  font->drawTextInRect(&pb, "abc", &narrow, 0xffffff, 0, 0, true);
  EXPECT_EQ(4 * 6 + 3, ink(pb));
  // Not even one letter beside the ellipsis: nothing at all.
  pb.fillRect(pb.getRect(), 0);
  Rect tiny(0, 0, 10, 12);
  font->drawTextInRect(&pb, "abc", &tiny, 0xffffff, 0, 0, true);
  EXPECT_EQ(0, ink(pb));
  // Without an ellipsis the text is just cut after what fits.
  font->drawTextInRect(&pb, "abc", &tiny, 0xffffff, 0, 0, false);
  EXPECT_EQ(2 * 4 * 6, ink(pb));
}

TEST_F(FontTest, DrawTextLeavesThePenAndDrawsMissingMarks) {
  rfb::ManagedPixelBuffer pb(rfb::PixelFormat::rgb888(), Point(40, 12));
  pb.fillRect(pb.getRect(), 0);
  Point pen(2, 0);
  font->drawText(&pb, "\xff" "a", &pen, 0xffffff);
  EXPECT_EQ(Point(2, 0), pen);
  EXPECT_EQ(0xffffffu, pb.getPixel(Point(3, 2)));   // the mark at (1, 2) from the pen
  EXPECT_EQ(0xffffffu, pb.getPixel(Point(9, 3)));   // 'a' after the mark's 7
  EXPECT_EQ(25 + 24, ink(pb));
}
