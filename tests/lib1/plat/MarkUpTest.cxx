/*
 * Feeds short mark-up strings to the parser, the line layout and the stripper and compares what
 * comes out. The parser drives a Handler: Recorder turns its callbacks into a comparable list,
 * while FixedFont sits behind a Layout and keeps what it is told to draw. With a fixed width per
 * byte, expected coordinates can be worked out by hand.
 */
#include "lib1/plat/MarkUp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  // The case tables fill this by position, so the member order is part of their meaning.
  struct MarkRun {
    std::string text;
    int style;
    int link;
    bool paragraph;
    bool operator==(const MarkRun& o) const {
      return text == o.text && style == o.style && link == o.link && paragraph == o.paragraph;
    }
  };

  // gtest finds this by argument-dependent lookup and uses it to print runs when a vector
  // comparison fails.
  std::ostream& operator<<(std::ostream& os, const MarkRun& r) {
    return os << "{\"" << r.text << "\", " << r.style << ", " << r.link << ", " << r.paragraph << "}";
  }

  // Records runs; a margin operator shows as a run "m" plus the operator.
  class Recorder : public plat::MarkUp::Handler {
  public:
    void text(const char* run, int style, int link, bool paragraph) override {
      runs.push_back(MarkRun{ run, style, link, paragraph });
    }
    // Style and link of -1 keep an operator apart from a text run that happens to read "m0".
    void margin(char op) override { runs.push_back(MarkRun{ std::string("m") + op, -1, -1, false }); }
    std::vector<MarkRun> runs;
  };

  TEST(MarkUp, ParsesRuns) {
    struct Case { const char* markUp; std::vector<MarkRun> runs; };
    // Digits before "{" give the link number, and "^}" sets it back to 0 but leaves the style
    // alone, as " y" keeps 2. A newline ends its run and stays in it, so "a\n\nb" yields "a\n" and
    // then a lone "\n" flagged as a paragraph; after "^b" the second newline is not flagged. Text
    // still pending is delivered before a margin operator.
    const Case cases[] = {
      { "^bBold^n plain", { { "Bold", 1, 0, false }, { " plain", 0, 0, false } } },
      { "a^^b", { { "a^b", 0, 0, false } } },
      { "^1{link^}", { { "link", 0, 1, false } } },
      { "^u^12{x^} y", { { "x", 2, 12, false }, { " y", 2, 0, false } } },
      { "a\n\nb", { { "a\n", 0, 0, false }, { "\n", 0, 0, true }, { "b", 0, 0, false } } },
      { "\n^b\n", { { "\n", 0, 0, true }, { "\n", 1, 0, false } } },
      { "a^m+b^m@^m-^m0", { { "a", 0, 0, false }, { "m+", -1, -1, false }, { "b", 0, 0, false },
                            { "m@", -1, -1, false }, { "m-", -1, -1, false }, { "m0", -1, -1, false } } },
      { "", {} },
    };
    for (const Case& c : cases) {
      Recorder r;
      plat::MarkUp::parse(c.markUp, &r);
      EXPECT_EQ(c.runs, r.runs) << c.markUp;
    }
  }

  TEST(MarkUp, MalformedMarkUp) {
    struct Case { const char* markUp; std::string message; };
    // Where the string ends too early, the message stops after its last space. A link number
    // cannot start with 0 and must be followed by "{", and 99999999999 does not fit an int.
    const Case cases[] = {
      { "ok^0", "Bad mark-up char 0" },
      { "ok^x", "Bad mark-up char x" },
      { "ok^", "Bad mark-up char " },
      { "ok^m*", "Bad margin operator *" },
      { "ok^m", "Bad margin operator " },
      { "ok^12x", "Malformed hyperlink" },
      { "ok^12", "Malformed hyperlink" },
      { "ok^99999999999{", "Failed to parse integer" },
    };
    for (const Case& c : cases) {
      Recorder r;
      try {
        plat::MarkUp::parse(c.markUp, &r);
        ADD_FAILURE() << c.markUp << " was accepted";
      } catch (const plat::Exception& e) {
        EXPECT_EQ(c.message, e.str()) << c.markUp;
      }
      // The runs before the fault were delivered.
      ASSERT_EQ(1u, r.runs.size()) << c.markUp;
      // Indexing is valid only because the ASSERT above leaves the test when the list is empty.
      EXPECT_EQ("ok", r.runs[0].text);
    }
  }

  struct Drawn {
    std::string text;
    plat::MarkUp::Layout::Rect r;
  };

  // Every byte is 10 units wide, a line 10 high.
  class FixedFont : public plat::MarkUp::Layout::Callback {
  public:
    void setStyle(int style, int link) override { styles.push_back({ style, link }); }
    int lineHeight() override { return 10; }
    int textWidth(const char* begin, const char* end) override { return int(end - begin) * 10; }
    void drawText(const char* begin, const char* end, const plat::MarkUp::Layout::Rect& r) override {
      // Empty pieces are dropped, so the expected strings list only visible text.
      if (end > begin) drawn.push_back(Drawn{ std::string(begin, end), r });
    }
    std::vector<std::pair<int, int>> styles;
    std::vector<Drawn> drawn;
  };

  struct Laid {
    FixedFont font;
    int width, height;
  };

  // The layout draws into l.font while parsing, so the extents are read after parse() and before
  // the layout goes out of scope.
  Laid layOut(const char* markUp, int width) {
    Laid l;
    plat::MarkUp::Layout layout(&l.font, width);
    plat::MarkUp::parse(markUp, &layout);
    l.width = layout.extentWidth();
    l.height = layout.extentHeight();
    return l;
  }

  // Each piece becomes "text@left,top" plus a space, which is why the expected strings end in one.
  std::string placed(const Laid& l) {
    std::string s;
    for (const Drawn& d : l.font.drawn)
      s += d.text + "@" + std::to_string(d.r.left) + "," + std::to_string(d.r.top) + " ";
    return s;
  }

  TEST(MarkUp, LayoutBreaksLines) {
    struct Case { const char* markUp; int width; const char* placed; int w, h; };
    // Width 0 means no wrapping. At width 50, "aaa bbb" would need 70, so the line breaks and the
    // space at the break is not drawn. In the indent case "1. " ends at 30 and "first" at 80; "
    // second" would reach 150, so it moves to 30,10 and ends at 90. "^m+" indents by 6, giving a
    // width of 6 + 10 = 16.
    const Case cases[] = {
      { "aaa bbb ccc", 50, "aaa@0,0 bbb@0,10 ccc@0,20 ", 30, 30 },
      { "aaa bbb ccc", 0, "aaa bbb ccc@0,0 ", 110, 10 },
      // A word wider than the width is drawn whole on a line of its own.
      { "ab cdefgh", 50, "ab@0,0 cdefgh@0,10 ", 60, 20 },
      { "^bab^n cdefgh", 50, "ab@0,0 cdefgh@0,10 ", 60, 20 },
      // A hanging indent: continuation lines align with the text after "@".
      { "1. ^m@first second", 100, "1. @0,0 first@30,0 second@30,10 ", 90, 20 },
      { "^m+a\n^m0b", 0, "a@6,0 b@0,10 ", 16, 20 },
      // The empty line advances by half a line.
      { "a\n\nb", 0, "a@0,0 b@0,15 ", 10, 25 },
    };
    for (const Case& c : cases) {
      Laid l = layOut(c.markUp, c.width);
      EXPECT_EQ(c.placed, placed(l)) << c.markUp;
      EXPECT_EQ(c.w, l.width) << c.markUp;
      EXPECT_EQ(c.h, l.height) << c.markUp;
    }
  }

  TEST(MarkUp, LayoutStylesLinksAndMargins) {
    Laid l = layOut("^b^1{link^} x", 0);
    ASSERT_EQ(2u, l.font.styles.size());
    // Link text reaches the font in style 2 instead of the bold 1 in force, and bold returns once
    // the link closes.
    EXPECT_EQ(std::make_pair(2, 1), l.font.styles[0]);
    EXPECT_EQ(std::make_pair(1, 0), l.font.styles[1]);
    EXPECT_EQ(10, l.font.drawn[0].r.bottom);
    EXPECT_EQ(40, l.font.drawn[0].r.right);

    FixedFont font;
    plat::MarkUp::Layout layout(&font, 0);
    try {
      // Called directly because parse() rejects this operator itself, with a message that has no
      // colon.
      layout.margin('*');
      ADD_FAILURE() << "bad operator accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Bad margin operator: *", e.str());
    }
  }

  TEST(MarkUp, StripperKeepsPlainText) {
    EXPECT_STREQ("A B", plat::MarkUp::Stripper("^bA^n B").str());
    // Newlines survive and "^^" becomes "^", while styles, links and margin operators vanish.
    EXPECT_STREQ("see link\n\n^ end", plat::MarkUp::Stripper("see ^u^7{link^}^n\n\n^^ ^m+end").str());
    EXPECT_STREQ("", plat::MarkUp::Stripper("").str());
  }

}
