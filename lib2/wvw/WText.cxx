/*
 * Edits one line of UTF-8 text held in a std::string, with byte offsets for the cursor and a
 * signed selection length. Key presses pass through the base widget and the dead key handling to
 * handleKey, which ends in a cursor move or in insertText; pastes and deletions end in insertText
 * too. There the candidate text is built and cut, put to the filter and only then stored.
 * Replacing the text from code skips the filter but uses the same build and store steps. Painting
 * and pointer hits share the scroll offset and the mapping between real and drawn offsets, so both
 * must agree on the margins.
 */
#include "lib2/wvw/WText.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Utf8.h"
#include "lib2/qnutil/Font.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Keysyms.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WParent.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace wvw {

  namespace {

    plat::LogWriter vlog("WText");

    const unsigned XK_BackSpace = 0xff08, XK_Delete = 0xffff, XK_Home = 0xff50,
                   XK_End = 0xff57, XK_Left = 0xff51, XK_Right = 0xff53, XK_Tab = 0xff09;

    bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

  }

  // The initial text is cut to the limit like later text. It is stored before a caller can set
  // password, which starts out false.
  WText::WText(int length, const char* initial, bool menu)
    : maxLength(length), editMenuEnabled(menu) {
    if (initial) setText(initial, true);
  }

  WText::~WText() {
    if (password) plat::wipe(&text[0], text.size());
  }

  // Walks whole characters and remembers where the current one began, so the cut never splits a
  // sequence. With "aé" (3 bytes) and limit 2, the step over é ends at 3, past the limit, and the
  // text is cut at 1. Bytes that nextCodePoint refuses end the text as well.
  int WText::cutText(char* buffer, int limit) {
    const char* p = buffer;
    for (;;) {
      const char* start = p;
      unsigned cp;
      if (!qnutil::nextCodePoint(p, nullptr, cp) || cp == 0 || p - buffer > limit) {
        buffer[start - buffer] = '\0';
        return static_cast<int>(start - buffer);
      }
    }
  }

  // Steps over the lead byte and then over its continuation bytes, and stays at the end once
  // there. In "aé" it goes from 1 to 3.
  int WText::nextChar(int offset) const {
    int n = static_cast<int>(text.size());
    if (offset >= n) return n;
    offset++;
    while (offset < n && isContinuation(text[offset])) offset++;
    return offset;
  }

  int WText::previousChar(int offset) const {
    if (offset <= 0) return 0;
    offset--;
    while (offset > 0 && isContinuation(text[offset])) offset--;
    return offset;
  }

  // Bytes from 0x80 up count as part of a word, so accented and non-Latin letters do not break
  // one. The test for the ASCII range keeps isalnum to plain letters and digits there.
  bool WText::isWordAt(int offset) const {
    unsigned char c = static_cast<unsigned char>(text[offset]);
    return c >= 0x80 || (c < 0x80 && isalnum(c));
  }

  // Joins the text before lo, the new piece and the text from hi on: "hello" with lo 1, hi 3 and
  // "XY" gives "hXYlo". The cut comes last and takes from the end of the joined text, so an
  // insertion into a full field pushes out its tail. The field itself is not changed.
  plat::MBuf<char> WText::edited(size_t lo, size_t hi, const char* s) const {
    // Whatever of a long paste lies past the limit and one more character
    // would be cut off anyway.
    size_t added = strnlen(s, static_cast<size_t>(std::max(maxLength, 0)) + 4), n = text.size();
    plat::MBuf<char> buffer(static_cast<int>(lo + added + (n - hi) + 1), password);
    memcpy(buffer.data(), text.data(), lo);
    memcpy(buffer.data() + lo, s, added);
    memcpy(buffer.data() + lo + added, text.data() + hi, n - hi);
    cutText(buffer.data(), maxLength);
    return buffer;
  }

  // In password mode s must not point into text, because text is wiped before s is read. The
  // callers pass an array from edited, which is a separate copy.
  void WText::store(const char* s) {
    size_t n = strlen(s);
    if (password) {
      plat::wipe(&text[0], text.size());
      // Growing by hand keeps assign from reallocating. The old array, already wiped, goes to
      // grown and is released with it, and the doubled capacity makes this rarer as a password
      // gets longer.
      if (n > text.capacity()) {
        std::string grown;
        grown.reserve(std::max(n, 2 * text.capacity()));
        text.swap(grown);
      }
    }
    text.assign(s, n);
  }

  // A null text counts as empty. Going through edited applies the limit and also makes it possible
  // to pass the field's own getText().
  void WText::setText(const char* t, bool cursorAtEnd) {
    store(edited(0, text.size(), t ? t : "").data());
    selection = 0;
    cursor = cursorAtEnd ? static_cast<int>(text.size()) : 0;
    invalidate();
    valueChanged(this);
  }

  // Replacing nothing with nothing runs the present text through the cut again. Both ends of the
  // selection are then held between 0 and the new length. No valueChanged is sent, even if the
  // text got shorter.
  void WText::setMaxLength(int bytes) {
    maxLength = bytes;
    store(edited(0, 0, "").data());
    int n = static_cast<int>(text.size());
    cursor = std::min(cursor, n);
    selection = std::max(-cursor, std::min(selection, n - cursor));
    invalidate();
  }

  // Limits both ends to the text and moves an end that falls inside a character forward to the
  // next boundary. The cursor goes to the later end and the length becomes negative or zero: 2 and
  // 5 give cursor 5 and selection -3.
  void WText::setSelection(int start, int end) {
    int n = static_cast<int>(text.size());
    if (end < 0) end = n;
    auto align = [&](int o) {
      o = std::max(0, std::min(o, n));
      while (o < n && isContinuation(text[o])) o++;
      return o;
    };
    start = align(start);
    end = align(end);
    if (end < start) std::swap(start, end);
    cursor = end;
    selection = start - end;
    invalidate();
  }

  // Replaces the selection, or inserts at the cursor if there is none. The filter sees the whole
  // resulting text, already cut, and a refusal leaves text, cursor and selection as they were.
  bool WText::insertText(const char* s, int codePoint) {
    int lo = std::min(cursor, cursor + selection);
    int hi = std::max(cursor, cursor + selection);
    plat::MBuf<char> candidate = edited(static_cast<size_t>(lo), static_cast<size_t>(hi), s);
    if (filter && !filter->isValid(this, candidate.data(), codePoint)) return false;
    store(candidate.data());
    selection = 0;
    // The cut may have dropped part of s, so the cursor is held to the text's end. With limit 5,
    // "XYZ" and one more letter at 2 in "abcd" would put it at 6, but the text ends at 5.
    cursor = std::min(static_cast<int>(text.size()), lo + static_cast<int>(strlen(s)));
    invalidate();
    valueChanged(this);
    return true;
  }

  // Returns whether the cursor moved; dropping a selection without a move repaints but still gives
  // false. An offset inside a character is taken forward to the next boundary.
  bool WText::moveCursor(int offset, bool extend) {
    int n = static_cast<int>(text.size());
    offset = std::max(0, std::min(offset, n));
    while (offset < n && isContinuation(text[offset])) offset++;
    if (extend) {
      // Keeps the anchor, cursor + selection, in place. From cursor 5 with selection -3 the anchor
      // is 2; moving to 7 gives -3 + 5 - 7 = -5, and 7 - 5 is 2 again.
      selection += cursor - offset;
    } else if (selection) {
      selection = 0;
      invalidate();
    }
    if (offset == cursor) return false;
    cursor = offset;
    invalidate();
    return true;
  }

  bool WText::cursorLeft(bool extend) {
    return cursor > 0 && moveCursor(previousChar(cursor), extend);
  }

  bool WText::cursorRight(bool extend) {
    return cursor < static_cast<int>(text.size()) && moveCursor(nextChar(cursor), extend);
  }

  // Steps back at least one character and on past separators, then to the first character of the
  // word reached. From 4 in "foo bar" it passes the space at 3, meets the "o" at 2 and ends at 0.
  bool WText::wordLeft(bool extend) {
    int p = cursor;
    do {
      if (p == 0) break;
      p = previousChar(p);
    } while (!isWordAt(p));
    while (p > 0 && isWordAt(previousChar(p))) p = previousChar(p);
    return moveCursor(p, extend);
  }

  // Skips separators first and then the word, so it stops behind a word and not at the start of
  // the next: from 0 in "foo bar" it goes to 3.
  bool WText::wordRight(bool extend) {
    int n = static_cast<int>(text.size());
    int p = cursor;
    while (p < n && !isWordAt(p)) p = nextChar(p);
    while (p < n && isWordAt(p)) p = nextChar(p);
    return moveCursor(p, extend);
  }

  // Without a selection it selects the next whole character and lets insertText replace that with
  // nothing, so the filter is asked about deletions too.
  bool WText::deleteForward() {
    if (selection == 0) {
      if (cursor >= static_cast<int>(text.size())) return false;
      selection = nextChar(cursor) - cursor;
    }
    return insertText("", -1);
  }

  // A selection is deleted as it is. Otherwise the cursor steps back and the character now after
  // it is deleted.
  bool WText::deleteBackward() {
    if (selection != 0) return deleteForward();
    if (cursor == 0) return false;
    cursorLeft(false);
    if (deleteForward()) return true;
    // The filter refused: this puts the cursor back behind the character and drops the selection
    // that deleteForward made.
    cursorRight(false);
    return false;
  }

  void WText::handleKey(unsigned keysym) {
    bool shift = isShiftDown();
    switch (keysym) {
    case XK_BackSpace:
      deleteBackward();
      return;
    case XK_Delete:
      deleteForward();
      return;
    case XK_Home:
      moveCursor(0, shift);
      return;
    case XK_End:
      moveCursor(static_cast<int>(text.size()), shift);
      return;
    case XK_Left:
    case XK_Right:
      // The selection has to go first, since cursorLeft and cursorRight return at an end of the
      // text without calling moveCursor and would leave it standing.
      if (!shift && selection) moveCursor(cursor, false);
      if (keysym == XK_Left) {
        if (isControlDown()) wordLeft(shift);
        else cursorLeft(shift);
      } else {
        if (isControlDown()) wordRight(shift);
        else cursorRight(shift);
      }
      return;
    }
    // Alt combinations never type, and with Control only A has a meaning here. Control with C or V
    // is taken earlier, in Widget::keyEvent.
    if (isAltDown()) return;
    if (isControlDown()) {
      if (keysym == 'a' || keysym == 'A') setSelection(0, -1);
      return;
    }
    uint32_t ucs = rfb::keysym2ucs(keysym);
    if (ucs < 32 || ucs > 0x10ffff) return;
    // Room for the longest UTF-8 sequence, four bytes, and the terminator.
    char buffer[5];
    char* end = buffer;
    plat::utf8Encode(static_cast<int>(ucs), end);
    *end = '\0';
    insertText(buffer, static_cast<int>(ucs));
  }

  // Handlers and the base widget come first, so Tab, Up, Down and the clipboard keys do not reach
  // the text. Dead keys see releases as well as presses, and when they take a key, what they
  // produce is handled in its place. Other releases are consumed without effect.
  bool WText::keyEvent(unsigned keysym, bool down, Widget* w) {
    bool consumed = Widget::keyEvent(keysym, down, w);
    if (consumed || w != this) return consumed;
    std::vector<uint32_t> typed;
    if (deadKeys.processKey(keysym, down, &typed)) {
      for (uint32_t k : typed)
        if (k) handleKey(k);
    } else if (down) {
      handleKey(keysym);
    }
    return true;
  }

  void WText::setPlaceholder(const char* example) {
    placeholder = example ? example : "";
    invalidate();
  }

  std::string WText::shown() const {
    if (!password) return text;
    return std::string(static_cast<size_t>(toShown(static_cast<int>(text.size()))), '*');
  }

  // Counts the characters before offset by their first bytes, as each is drawn as one star. In
  // "aé" offset 3 becomes 2, and fromShown turns 2 back into 3.
  int WText::toShown(int offset) const {
    if (!password) return offset;
    int n = 0;
    for (int i = 0; i < offset; i++)
      if (!isContinuation(text[i])) n++;
    return n;
  }

  int WText::fromShown(int offset) const {
    if (!password) return offset;
    int p = 0;
    for (int i = 0; i < offset; i++) p = nextChar(p);
    return p;
  }

  int WText::pointerPosition(const rfb::Point& p) {
    std::string s = shown();
    const char* start = s.c_str();
    // Undoes what paint adds: the margin of 6 and the scroll offset, which is zero or negative.
    int x = p.x - scrollOffset - 6;
    return fromShown(static_cast<int>(getStyle()->font->positionAt(x, start) - start));
  }

  bool WText::buttonDown(int button, Widget* w) {
    if (w == this && button == 0) {
      dragging = true;
      // lastPointer is already the place of this press, because pointerEvent updates it before it
      // reports buttons. With Shift the old anchor stays; otherwise the press sets a new one, from
      // which dragging extends.
      moveCursor(pointerPosition(lastPointer), isShiftDown());
    }
    return Widget::buttonDown(button, w);
  }

  bool WText::pointerMove(const rfb::Point& pos, Widget* w) {
    if (w == this && dragging) moveCursor(pointerPosition(pos), true);
    return Widget::pointerMove(pos, w);
  }

  bool WText::buttonUp(int button, Widget* w) {
    // Ends the drag whichever button is released and whichever widget the event is for.
    dragging = false;
    if (w == this && button == 2 && editMenuEnabled) {
      if (!editMenu)
        editMenu.reset(new WEditMenu(this, WEditMenu::Copy | WEditMenu::Paste |
                                             WEditMenu::SelectAll));
      editMenu->show(lastPointer, this);
      return true;
    }
    return Widget::buttonUp(button, w);
  }

  bool WText::pointerLeave(Widget* w) {
    dragging = false;
    return Widget::pointerLeave(w);
  }

  // The log shows how much went through the clipboard, never what: the
  // text may be a password.
  bool WText::paste(Widget* w) {
    // A handler may take the paste over. From here on the result is true even if nothing is
    // inserted, so Widget::keyEvent does not ring the bell.
    if (Widget::paste(w)) return true;
    if (!parent) return true;
    plat::String clip = parent->getClipboardText();
    // Wiped however the paste ends: it may be a password.
    plat::WipeOnExit wipeClip{clip};
    const char* t = clip.get() ? clip.get() : "";
    if (!plat::isValidUtf8(t)) return true;
    vlog.debug("paste (%d bytes)", static_cast<int>(strlen(t)));
    // Control characters are left out, which keeps the text on one line: "a", a newline and "b"
    // become "ab". Testing single bytes cannot harm longer characters, as their bytes are all 0x80
    // or more.
    plat::MBuf<char> clean(static_cast<int>(strlen(t)) + 1, password);
    char* end = clean.data();
    for (const char* p = t; *p; p++)
      if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7f) *end++ = *p;
    insertText(clean.data(), -1);
    return true;
  }

  bool WText::copy(Widget* w) {
    if (Widget::copy(w)) return true;
    // A hidden text never goes to the clipboard. The request still counts as handled, so there is
    // no bell.
    if (selection == 0 || password || !parent) return true;
    int lo = std::min(cursor, cursor + selection);
    std::string selected = text.substr(static_cast<size_t>(lo), static_cast<size_t>(std::abs(selection)));
    vlog.debug("copy (%d bytes)", static_cast<int>(selected.size()));
    parent->setClipboardText(selected.c_str());
    return true;
  }

  void WText::editAction(int entry) {
    switch (entry) {
    case WEditMenu::Copy:
      copy(this);
      break;
    case WEditMenu::Paste:
      paste(this);
      break;
    case WEditMenu::SelectAll:
      setSelection(0, -1);
      // The selection is drawn only in the focused field, so the focus is taken along with it.
      takeFocus();
      break;
    }
  }

  bool WText::focusChanged(bool backwards, Widget* w) {
    if (w == this) {
      invalidate();
      // Tab being held means the focus moved by keyboard; with the whole text selected, typing
      // replaces it.
      if (isKeyPressed(XK_Tab)) setSelection(0, -1);
    }
    return Widget::focusChanged(backwards, w);
  }

  bool WText::enabledChanged(Widget* w) {
    if (w == this) invalidate();
    return Widget::enabledChanged(w);
  }

  bool WText::canTakeFocus() { return editable && enabled && visible; }

  rfb::Point WText::getPreferredSize() {
    qnutil::Font* f = getStyle()->font;
    // The extra 12 and 8 are the margins that paint leaves: 6 at each side, 4 above and below.
    return rfb::Point(f->textWidth(text.c_str()) + 12, f->height + 8);
  }

  void WText::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    qnutil::Font* f = s->font;
    int w = width(), h = height();
    paintBevel(pb, getRect(), true, false);
    pb->fillRect(rfb::Rect(2, 2, w - 2, h - 2),
                 pixel(pb, enabled ? s->fieldBackground : s->background));
    rfb::Rect area(6, 4, w - 6, h - 4);
    rfb::Rect clip = area.intersect(pb->getRect());
    if (clip.is_empty()) return;
    // The text goes through a view limited to the inner area, so a long one does not run over the
    // border. Moving the origin lets the code below keep the field's own coordinates.
    rfb::FullFramePixelBuffer view(*pb, clip);
    view.moveOrigin(clip.tl);

    std::string t = shown();
    const char* c = t.c_str();
    int areaW = area.width();
    int total = f->textWidth(c);
    int before = f->textWidth(c, c + toShown(cursor));
    int sx = 0;
    // A text that fits starts at the left. Otherwise the last offset is kept unless it leaves a
    // gap behind the text or the cursor outside the area. With an area of 100 and the cursor at
    // the end of a 150 wide text, 0 becomes 100 - 150 - 2 = -52; moving the cursor to 30 then
    // gives -30.
    if (total > areaW) {
      sx = scrollOffset;
      if (sx + 2 + total < areaW) sx = areaW - total - 2;
      if (areaW < sx + before + 2) sx = areaW - before - 2;
      else if (sx + before < 0) sx = -before;
    }
    // Kept for the next paint and for pointerPosition, which has to match what is on the screen.
    scrollOffset = sx;
    rfb::Point pen(area.tl.x + sx, area.tl.y + (area.height() - f->height) / 2);
    uint32_t colour = pixel(pb, enabled ? s->text : s->disabledText);
    if (text.empty() && !placeholder.empty()) {
      rfb::Point example = pen;
      f->drawText(&view, placeholder.c_str(), &example, pixel(pb, s->disabledText));
      if (hasFocus())
        view.fillRect(rfb::Rect(pen.x, pen.y, pen.x + s->borderWidth, pen.y + f->height), pixel(pb, s->text));
      return;
    }
    if (!hasFocus()) {
      f->drawText(&view, c, &pen, colour);
      return;
    }
    // Drawn in three pieces, before, inside and after the selection, with the background filled
    // before the selected piece so that it does not cover it. No cursor bar is drawn in this case.
    if (selection) {
      const char* a = c + toShown(std::min(cursor, cursor + selection));
      const char* b = c + toShown(std::max(cursor, cursor + selection));
      f->drawText(&view, c, &pen, colour, a);
      int x1 = pen.x + f->textWidth(c, a);
      int x2 = x1 + f->textWidth(a, b);
      view.fillRect(rfb::Rect(x1, pen.y, x2, pen.y + f->height), pixel(pb, s->selectionBackground));
      rfb::Point p1(x1, pen.y), p2(x2, pen.y);
      f->drawText(&view, a, &p1, pixel(pb, s->selectedText), b);
      f->drawText(&view, b, &p2, colour);
      return;
    }
    f->drawText(&view, c, &pen, colour);
    int x = pen.x + before;
    view.fillRect(rfb::Rect(x, pen.y, x + s->borderWidth, pen.y + f->height), pixel(pb, s->text));
  }

}
