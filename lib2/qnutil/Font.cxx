/*
 * Walks UTF-8 text one code point at a time to draw, measure, cut and wrap it, leaving glyph
 * shapes and advances to the subclass's drawChar and charWidth. nextCodePoint is the shared step,
 * so drawing and measuring split a string alike. drawTextInRect measures first, cuts with fitText
 * when the text is too wide, then aligns what is left.
 */
#include "lib2/qnutil/Font.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/Utf8.h"
#include "lib2/qnutil/FontProp.h"

#include <algorithm>
#include <map>

namespace qnutil {

  bool nextCodePoint(const char*& p, const char* end, unsigned& codePoint) {
    if ((end && p >= end) || *p == '\0') return false;
    unsigned char lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80) {
      codePoint = lead;
      return true;
    }
    // p is already past the lead byte, so the + 1 below counts it back in: when end is two bytes
    // after the lead's position, available is 2.
    int available = 4;
    if (end) available = static_cast<int>(std::min<ptrdiff_t>(4, end - p + 1));
    codePoint = static_cast<unsigned>(plat::utf8Decode(lead, p, available));
    return true;
  }

  plat::LinkedPtr<Font> Font::get(const char* name) {
    static std::map<plat::String, plat::LinkedPtr<Font>, plat::StrLess> fonts;
    auto it = fonts.find(name);
    if (it != fonts.end()) return it->second;
    // A failed load throws before the map is touched, so the next call tries again.
    plat::LinkedPtr<Font> font(FontProp::load(name));
    fonts.emplace(plat::String(name), font);
    return font;
  }

  void Font::drawText(rfb::FullFramePixelBuffer* pb, const char* text, const rfb::Point* pen,
                      unsigned pixel, const char* end) {
    rfb::Point p = *pen;
    unsigned c;
    while (nextCodePoint(text, end, c)) {
      drawChar(pb, c, &p, pixel);
      p.x += charWidth(c);
    }
  }

  void Font::drawTextInRect(rfb::FullFramePixelBuffer* pb, const char* text, const rfb::Rect* r,
                            unsigned pixel, int xAlign, int yAlign, bool ellipsis,
                            const char* end) {
    int w = textWidth(text, end);
    plat::String shortened;
    if (w > r->width()) {
      // Goes negative when r is narrower than the dots; fitText then returns text itself and
      // nothing is drawn.
      int available = r->width() - (ellipsis ? textWidth("...") : 0);
      const char* fit = fitText(text, available, end);
      if (ellipsis) {
        if (fit == text) return;
        size_t kept = fit - text;
        shortened = plat::String::adopt(new char[kept + 4]);
        std::copy(text, fit, shortened.buf());
        std::copy_n("...", 4, shortened.buf() + kept);
        text = shortened.get();
        end = nullptr;
      } else {
        end = fit;
      }
      w = textWidth(text, end);
    }
    rfb::Point pen(r->tl.x + (r->width() - w) * xAlign / 2,
                   r->tl.y + (r->height() - height) * yAlign / 2);
    drawText(pb, text, &pen, pixel, end);
  }

  int Font::textWidth(const char* text, const char* end) {
    int w = 0;
    unsigned c;
    while (nextCodePoint(text, end, c)) w += charWidth(c);
    return w;
  }

  // start trails text by one character. With width 10 and advances of 4, the remainder goes 6, 2,
  // -2 and the third character's start is returned.
  const char* Font::fitText(const char* text, int width, const char* end) {
    const char* start = text;
    unsigned c;
    while (nextCodePoint(text, end, c)) {
      width -= charWidth(c);
      if (width < 0) return start;
      start = text;
    }
    return start;
  }

  const char* Font::positionAt(int x, const char* text, const char* end) {
    const char* before = text;
    unsigned c;
    while (nextCodePoint(text, end, c)) {
      int w = charWidth(c);
      // The middle of a character divides it: at width 8, x 4 gives the position before it and x 5
      // the one after.
      if (x < w) return x > w / 2 ? text : before;
      x -= w;
      before = text;
    }
    return before;
  }

  // At 5 pixels a character and width 40, "one two three" overflows at the first letter of
  // "three", breaks at the blank before it and returns 35. An empty string yields one empty line,
  // null none.
  int Font::wrapText(const char* text, int width, std::vector<plat::String>& lines) {
    if (!text) return 0;
    int widest = 0;
    const char* segment = text;
    while (true) {
      const char* segmentEnd = segment;
      while (*segmentEnd && *segmentEnd != '\n') segmentEnd++;

      const char* s = segment;
      const char* p = segment;
      const char* breakAt = nullptr;
      int accumulated = 0;
      bool segmentDone = false;
      unsigned c;
      while (true) {
        const char* here = p;
        if (!nextCodePoint(p, segmentEnd, c)) break;
        if (isBlank(c)) {
          breakAt = here;
          widest = std::max(widest, accumulated);
        }
        accumulated += charWidth(c);
        if (width > 0 && accumulated > width && breakAt) {
          lines.push_back(plat::strDup(s, static_cast<int>(breakAt - s)));
          // Characters after the break were measured for the old line, so the scan goes back and
          // counts them anew for the next one.
          p = breakAt;
          while (p < segmentEnd && isBlank(static_cast<unsigned char>(*p))) p++;
          if (p == segmentEnd) {
            lines.push_back(plat::strDup(""));
            segmentDone = true;
            break;
          }
          s = p;
          breakAt = nullptr;
          accumulated = 0;
        }
      }
      if (!segmentDone) {
        widest = std::max(widest, accumulated);
        lines.push_back(plat::strDup(s, static_cast<int>(segmentEnd - s)));
      }
      if (*segmentEnd != '\n') break;
      segment = segmentEnd + 1;
    }
    return widest;
  }

}
