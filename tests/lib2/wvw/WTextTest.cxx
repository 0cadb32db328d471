/*
 * Checks a text field's editing, cursor, clipboard, password look and scrolling, and the
 * completing field built on it. Field puts a focused WText into a host; key sends a press and a
 * release, and the host supplies the clipboard and the held modifiers. Text is UTF-8, and lengths
 * and cursor positions count bytes. The selection length runs from the cursor to the other end of
 * the selection, so it is negative when the cursor is at the right end.
 */
#include "lib2/wvw/WText.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WTextAutocomplete.h"
#include "lib2/wvw/WTextUnsignedNumberFilter.h"
#include "tests/lib2/wvw/WidgetFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SecretBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using wvwtest::Host;

namespace {

  const unsigned Left = 0xff51, Right = 0xff53, BackSpace = 0xff08, Delete = 0xffff,
                 Shift = 0xffe1, Control = 0xffe3, Tab = 0xff09;

  // A focused 200x24 field.
  struct Field {
    explicit Field(int maxLength = 100, const char* initial = nullptr)
      : field(maxLength, initial, true) {
      field.setSize(200, 24);
      host.show(&field);
    }
    void type(const std::string& s) {
      // unsigned char keeps bytes above 0x7f from turning into huge key numbers.
      for (unsigned char c : s) key(c);
    }
    void key(unsigned k) {
      field.keyPress(k, true);
      field.keyPress(k, false);
    }
    // The modifier counts as held in the host but is not sent as a key of its own, and is let go
    // again afterwards.
    void with(unsigned modifier, unsigned k) {
      host.keys.insert(modifier);
      key(k);
      host.keys.erase(modifier);
    }
    std::string text() const { return field.getText(); }
    Host host;
    wvw::WText field;
  };

}

TEST(WText, EditsKeepToTheByteLimitAndTheFilter) {
  struct Case {
    const char* name;
    int maxLength;
    const char* initial;
    bool numbers;
    std::function<void(Field&)> act;
    const char* text;
    int cursor;
  };
  // The e acute needs 2 bytes, and 3 + 2 exceeds 4, so nothing is inserted, whereas a paste is cut
  // to the 2 bytes left. The number filter judges the text as it would become: 2147483647 passes,
  // while 2147483648 and a further digit are refused and the old text stays. 0xff50 is Home and
  // editAction(2) pastes. "\xc3" starts a two-byte character without finishing it.
  const Case cases[] = {
    {"e acute does not fit after abc", 4, "abc", false,
     [](Field& f) { f.key(0xe9); }, "abc", 3},
    {"paste into empty", 4, nullptr, false,
     [](Field& f) { f.host.clipboard = "xyz"; f.with(Control, 'v'); }, "xyz", 3},
    {"paste cut to the limit", 4, "ab", false,
     [](Field& f) { f.host.clipboard = "xyz"; f.with(Control, 'v'); }, "abxy", 4},
    {"controls are dropped from pastes", 100, nullptr, false,
     [](Field& f) { f.host.clipboard = "a\tb\nc\x7f"; f.field.editAction(2); }, "abc", 3},
    {"an empty paste removes the selection", 100, "abc", false,
     [](Field& f) { f.host.clipboard = ""; f.with(Control, 'a'); f.field.editAction(2); }, "", 0},
    {"malformed pastes insert nothing", 100, "abc", false,
     [](Field& f) { f.host.clipboard = "\xc3"; f.with(Control, 'v'); }, "abc", 3},
    {"the largest number", 100, nullptr, true,
     [](Field& f) { f.type("2147483647"); }, "2147483647", 10},
    {"one digit more", 100, nullptr, true,
     [](Field& f) { f.type("21474836470"); }, "2147483647", 10},
    {"2147483648", 100, "214748364", true,
     [](Field& f) { f.type("8"); }, "214748364", 9},
    {"minus and letters", 100, nullptr, true,
     [](Field& f) { f.type("-a1"); }, "1", 1},
    {"deleting to empty", 100, "7", true,
     [](Field& f) { f.key(BackSpace); }, "", 0},
    {"delete at the end", 100, "ab", false,
     [](Field& f) { f.key(Delete); }, "ab", 2},
    {"backspace at 0", 100, "ab", false,
     [](Field& f) { f.key(0xff50); f.key(BackSpace); }, "ab", 0},
    {"euro moves as one", 100, "\xe2\x82\xac", false,
     [](Field& f) { f.key(0xff50); f.key(Right); }, "\xe2\x82\xac", 3},
  };
  for (const Case& c : cases) {
    Field f(c.maxLength, c.initial);
    if (c.numbers) f.field.filter = wvw::WTextUnsignedNumberFilter::instance();
    c.act(f);
    EXPECT_EQ(f.text(), c.text) << c.name;
    EXPECT_EQ(f.field.getCursor(), c.cursor) << c.name;
  }
}

TEST(WText, CursorMovesByCharactersAndWords) {
  struct Case { const char* text; int from; bool control; unsigned key; int to; };
  // With Control, Left goes to the start of a word, 6 to 4 and then 4 to 0, and Right to the end
  // of one, past the two spaces to 5. At the end of the text the cursor stays. The last case steps
  // over a two-byte character, from 5 to 3.
  const Case cases[] = {
    {"foo bar", 6, true, Left, 4},
    {"foo bar", 4, true, Left, 0},
    {"  foo bar", 0, true, Right, 5},
    {"foo bar", 7, true, Right, 7},
    {"\xc3\xa9t\xc3\xa9", 5, false, Left, 3},
  };
  for (const Case& c : cases) {
    Field f(100, c.text);
    f.field.moveCursor(c.from, false);
    if (c.control) f.with(Control, c.key);
    else f.key(c.key);
    EXPECT_EQ(f.field.getCursor(), c.to) << c.text << " from " << c.from;
  }

  Field f(100, "abcdef");
  f.key(0xff50);
  f.host.keys.insert(Shift);
  f.key(Right);
  f.key(Right);
  f.key(Right);
  f.host.keys.erase(Shift);
  EXPECT_EQ(f.field.getSelectionLength(), -3);
  // Without Shift the selection is dropped and the cursor moves one character from where it was, 3
  // to 2.
  f.key(Left);
  EXPECT_EQ(f.field.getSelectionLength(), 0);
  EXPECT_EQ(f.field.getCursor(), 2);
}

TEST(WText, DeadKeysComposeAndRefusedDeletesKeepTheCharacterSelected) {
  Field f;
  f.key(0xfe51);  // dead_acute
  f.key('e');
  EXPECT_EQ(f.text(), "\xc3\xa9");

  Field g(100, "12");
  struct Refuse : wvw::WText::Filter {
    bool isValid(wvw::WText*, const char*, int) override { return false; }
  } refuse;
  g.field.filter = &refuse;
  g.key(0xff50);
  // The filter turns down any new text, so the character stays and is left selected: the cursor is
  // before it, hence +1.
  g.key(Delete);
  EXPECT_EQ(g.text(), "12");
  EXPECT_EQ(g.field.getSelectionLength(), 1);
}

TEST(WText, ThePasswordLookShowsStarsAndCopiesNothing) {
  Field f(100, "secret");
  f.field.password = true;
  qnutil::Font* font = f.field.getStyle()->font;
  int star = font->charWidth('*');
  // The text starts at x = 6. This point is three quarters into the third star, nearer to its
  // right edge, so the cursor goes to 3.
  f.field.pointerEvent(rfb::Point(6 + 2 * star + star * 3 / 4, 10), 1);
  f.field.pointerEvent(rfb::Point(6 + 2 * star + star * 3 / 4, 10), 0);
  EXPECT_EQ(f.field.getCursor(), 3);

  f.host.clipboard = "old";
  f.with(Control, 'a');
  f.with(Control, 'c');
  EXPECT_EQ(f.host.clipboard, "old");

  wvwtest::Canvas canvas(200, 24);
  // Drops the selection made by Control+A before painting.
  f.field.setSelection(0, 0);
  canvas.paint(&f.field);
  std::vector<int> black = canvas.columnsOf(12, wvw::Colour::black);
  ASSERT_FALSE(black.empty());
  EXPECT_LT(black.back(), 6 + 6 * star + 2) << "six stars and the cursor";
}

// What is typed into a hidden field leaves no copy behind as it grows,
// is edited and is cleared, whichever way it goes.
TEST(WText, AHiddenTextLeavesNoCopyBehindWhenCleared) {
  zortest::SecretBytes typed(40, zortest::SecretBytes::Letters);
  for (const char* clear : {"setText", "select all and delete", "destroyed"}) {
    SCOPED_TRACE(clear);
    {
      Field f(100);
      f.field.password = true;
      // Keys are sent one by one because type takes a std::string, which would itself be a copy of
      // the text. For the same reason the check below reads getText and not text().
      for (size_t i = 0; i < typed.size(); i++) f.key(typed.data()[i]);
      // Deletes the last three characters and types them again, so that editing is covered as well
      // as growing.
      for (int i = 0; i < 3; i++) f.key(BackSpace);
      for (size_t i = typed.size() - 3; i < typed.size(); i++) f.key(typed.data()[i]);
      ASSERT_STREQ(typed.c_str(), f.field.getText());
      if (clear == std::string("setText")) {
        f.field.setText("");
      } else if (clear == std::string("select all and delete")) {
        f.with(Control, 'a');
        f.key(Delete);
      }
      // Looks while the field still exists, so that its destructor cannot be what removed the
      // text. The last way leaves the field full and is looked at after the block.
      if (clear != std::string("destroyed")) {
        ASSERT_STREQ("", f.field.getText());
        EXPECT_FALSE(typed.foundElsewhere(8));
      }
    }
    EXPECT_FALSE(typed.foundElsewhere(8));
  }
}

TEST(WText, ClipboardLinesTellTheSizeNeverTheText) {
  zortest::LogCapture log("WText");
  Field f(100, "hunter2");
  f.with(Control, 'a');
  f.with(Control, 'c');
  f.host.clipboard = "pasted";
  f.with(Control, 'v');
  EXPECT_EQ(f.host.clipboard, "pasted");
  // "hunter2" has 7 bytes and "pasted" 6; comparing the whole list rules out further lines.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"copy (7 bytes)", "paste (6 bytes)"}));
}

TEST(WText, TheTextScrollsToKeepTheCursorInside) {
  Field f;
  f.type(std::string(60, 'w'));
  wvwtest::Canvas canvas(200, 24);
  canvas.paint(&f.field);
  qnutil::Font* font = f.field.getStyle()->font;
  int total = font->textWidth(std::string(60, 'w').c_str());
  // The room for text is 200 - 2 * 6 = 188, and 2 pixels are kept for the cursor after the last
  // letter. The offset is negative because the text moves left.
  EXPECT_EQ(f.field.getScrollOffset(), 188 - total - 2);
}

TEST(WText, TabIntoTheFieldSelectsAllAClickDoesNot) {
  wvw::WLayout layout(true);
  wvwtest::Patch before;
  wvw::WText field(100, "text", true);
  layout.addChildRect(&before, rfb::Rect(0, 0, 10, 10));
  layout.addChildRect(&field, rfb::Rect(0, 20, 100, 44));
  layout.setSize(100, 50);
  Host host;
  host.show(&layout);
  // Starts without a selection, so one found after the click would come from the click.
  field.setSelection(4, 4);
  layout.pointerEvent(rfb::Point(90, 30), 1);
  layout.pointerEvent(rfb::Point(90, 30), 0);
  EXPECT_TRUE(field.hasFocus());
  EXPECT_EQ(field.getSelectionLength(), 0);

  before.takeFocus();
  // Tab is marked as held in the host as well as sent to the layout, which moves the focus from
  // the patch to the field. Selecting all leaves the cursor at the end, hence -4.
  host.keys.insert(Tab);
  layout.keyPress(Tab, true);
  EXPECT_TRUE(field.hasFocus());
  EXPECT_EQ(field.getSelectionLength(), -4);
}

TEST(WTextAutocomplete, CompletesTypingAtTheEnd) {
  Host host;
  wvw::WTextAutocomplete field(100, false);
  field.setSize(200, 24);
  host.show(&field);
  field.setCompletions({"abc", "ab", "abd"}, true);
  // The completions were given out of order and come back sorted.
  EXPECT_EQ(field.getCompletions(), (std::vector<std::string>{"ab", "abc", "abd"}));
  auto key = [&](unsigned k) { field.keyPress(k, true); field.keyPress(k, false); };
  // Typing a adds the b of the first match and selects it. Typing b replaces that selection and
  // gives a full match, so nothing is added; c then leads to "abc".
  key('a');
  EXPECT_STREQ(field.getText(), "ab");
  EXPECT_EQ(field.getSelectionLength(), -1);
  key('b');
  EXPECT_STREQ(field.getText(), "ab");
  EXPECT_EQ(field.getSelectionLength(), 0);
  key('c');
  EXPECT_STREQ(field.getText(), "abc");

  field.setText("", true);
  key('a');
  // x replaces the proposed b, and no completion starts with "ax".
  key('x');
  EXPECT_STREQ(field.getText(), "ax");
  key(BackSpace);
  EXPECT_STREQ(field.getText(), "a");
  EXPECT_EQ(field.getSelectionLength(), 0) << "deleting never completes";
}
