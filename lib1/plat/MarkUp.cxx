/*
 * Turns caret mark-up into runs of plain text for a handler, and supplies two handlers: one breaks
 * the runs into measured lines, the other collects them as plain text. The parser carries the
 * style and link number from run to run, and the line breaker carries its position, margin and
 * extent, so runs and margin changes must arrive in text order.
 */
#include "lib1/plat/MarkUp.h"

#include <climits>
#include <cstring>
#include <string>

namespace plat {

  namespace {

    const int indentStep = 6;

    bool isBlank(char c) {
      return c == ' ' || c == '\t';
    }

    const char* nextChar(const char* p) {
      p++;
      while ((*p & 0xC0) == 0x80) p++;
      return p;
    }

  }

  void MarkUp::parse(const char* markUp, Handler* handler) {
    if (!markUp) return;
    std::string run;
    int style = Normal;
    int link = 0;
    const char* p = markUp;
    const char* lineStart = markUp;
    while (*p) {
      run.clear();
      const char* runStart = p;
      bool lineBreak = false;
      while (*p) {
        if (*p == '^') {
          if (p[1] != '^') break;
          run += '^';
          p += 2;
          continue;
        }
        run += *p;
        if (*p++ == '\n') {
          lineBreak = true;
          break;
        }
      }
      if (!run.empty()) {
        // The start test tells an empty line from a break that follows a style change: "a\n\nb"
        // gives "a\n", then "\n" as a paragraph break, then "b", but the "\n" of "a^n\n" is an
        // ordinary line break.
        bool paragraphBreak = run == "\n" && runStart == lineStart;
        handler->text(run.c_str(), style, link, paragraphBreak);
      }
      if (lineBreak) {
        lineStart = p;
        continue;
      }
      if (*p != '^') continue;

      char c = p[1];
      switch (c) {
      case 'b': style = Bold; p += 2; break;
      case 'u': style = Underlined; p += 2; break;
      case 'n': style = Normal; p += 2; break;
      case '}': link = 0; p += 2; break;
      case 'm': {
        char op = p[2];
        // strchr also finds the terminating zero, so a mark-up that ends right after "^m" needs a
        // test of its own.
        if (!op || !strchr("+-0@", op))
          throw ExceptionFmt("Bad margin operator %c", op);
        handler->margin(op);
        p += 3;
        break;
      }
      default:
        if (c >= '1' && c <= '9') {
          const char* q = p + 1;
          int number = readIntOrThrow(q, 10);
          if (*q != '{')
            throw Exception("Malformed hyperlink");
          link = number;
          p = q + 1;
          break;
        }
        throw ExceptionFmt("Bad mark-up char %c", c);
      }
    }
  }

  MarkUp::Layout::Layout(Callback* callback_, int width_)
    : callback(callback_), x(0), y(0), extentWidth_(0), extentHeight_(0), margin_(0),
      width(width_ > 0 ? width_ : INT_MAX) {}

  void MarkUp::Layout::draw(const char* begin, const char* end, int w, int step) {
    callback->drawText(begin, end, Rect{ x, y, x + w, y + step });
    x += w;
    if (x > extentWidth_) extentWidth_ = x;
    if (y + step > extentHeight_) extentHeight_ = y + step;
  }

  void MarkUp::Layout::text(const char* run, int style, int link, bool paragraphBreak) {
    callback->setStyle(link ? int(Underlined) : style, link);
    int step = callback->lineHeight();
    if (paragraphBreak) step /= 2;

    const char* segment = run;
    const char* p = run;
    const char* lastBreak = nullptr;
    int lastWidth = 0;
    for (;;) {
      char c = *p;
      if (c && c != '\n' && !isBlank(c)) {
        p = nextChar(p);
        continue;
      }
      int w = callback->textWidth(segment, p);
      bool tooWide = (long long)x + w > width;
      const char* end;
      // With characters one unit wide and a width of 10, "hello world" measures 11 at its end, so
      // "hello" is drawn and the scan starts again at "world".
      if (tooWide && lastBreak) {
        draw(segment, lastBreak, lastWidth, step);
        end = lastBreak;
      } else {
        if (tooWide && x != margin_) {
          // The word goes to a line of its own, even if still too wide.
          x = margin_;
          y += step;
        }
        lastBreak = p;
        lastWidth = w;
        if (c && c != '\n') {
          p++;
          continue;
        }
        draw(segment, p, w, step);
        end = p;
      }
      if (!*end) return;  // the next run continues on this line
      x = margin_;
      y += step;
      segment = end + 1;
      // Blanks at a wrap are dropped, but those after a line feed stay as the new line's
      // indentation.
      if (*end != '\n')
        while (isBlank(*segment)) segment++;
      p = segment;
      lastBreak = nullptr;
    }
  }

  // Plus and minus move the current position along with the margin, so a change at the start of a
  // line already applies to that line. '@' makes the current position the margin, so later lines
  // hang under it.
  void MarkUp::Layout::margin(char op) {
    switch (op) {
    case '+': margin_ += indentStep; x += indentStep; break;
    case '-': margin_ -= indentStep; x -= indentStep; break;
    case '0': margin_ = 0; x = 0; break;
    case '@': margin_ = x; break;
    default: throw ExceptionFmt("Bad margin operator: %c", op);
    }
  }

  MarkUp::Stripper::Stripper(const char* markUp)
    : DString(int(strLen(markUp)) + 1) {
    // The bases are complete here, so the virtual call reaches this class's text; margins go to
    // the handler's empty default.
    parse(markUp, this);
  }

  void MarkUp::Stripper::text(const char* run, int, int, bool) {
    append(run);
  }

}
