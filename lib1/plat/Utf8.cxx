/*
 * Decodes, encodes, checks and converts UTF-8 text. utf8Decode and utf8Encode handle single
 * characters; next adds plain ASCII and the end of the text to decoding, and the width, validity,
 * sanitising and Latin-1 functions are loops over it. Invalid input shows up as -1, and each
 * caller decides what to do: stop, substitute a character or escape the bytes. The Latin-1
 * conversions share helpers that return text with its length, which then fill either a String or a
 * buffer.
 */
#include "lib1/plat/Utf8.h"
#include "lib1/plat/ConfigParameter.h"

#include <cstring>
#include <cwchar>

namespace {

  // Made on first use: an exception may be built during static
  // initialisation, before this file's objects exist.
  plat::BoolParameter& badUtf8Assert() {
    static plat::BoolParameter param("_BadUtf8Assert",
                                     "Make bad UTF-8 cause an assertion failure for debugging",
                                     false, true);
    return param;
  }
  // Makes the parameter exist from static initialisation on, even if no bad text ever turns up.
  const bool badUtf8AssertRegistered = (badUtf8Assert(), true);

}

namespace plat {

  void BadUtf8::reportIfAsked() {
    if (!badUtf8Assert()) return;
    // The assertion object is only built and logged here, not thrown; the caller still gets the
    // BadUtf8 itself.
    AssertionFail a("0", __FILE__, __LINE__);
    a.addDetail("%s", message);
    logWarning(a);
  }

  BadUtf8::BadUtf8(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
    reportIfAsked();
  }

  // The caller has already consumed lead, and cursor stands on the byte after it, while available
  // counts lead too. The number of leading one bits is the sequence length. For E2 82 AC, n is 3,
  // lead keeps the value 2, and the steps give 2, 130 and 8364, which is U+20AC.
  int utf8Decode(unsigned char lead, const char*& cursor, int available) {
    int n = 0;
    while (n < 8 && (lead & (0x80 >> n))) n++;
    if (n < 2 || n > 4 || n > available) return -1;
    int cp = lead & (0x7F >> n);
    for (int i = 1; i < n; i++) {
      unsigned char b = static_cast<unsigned char>(*cursor);
      // The cursor stays on the offending byte, so the caller can read it next as a new character.
      // A NUL fails this test too, which stops decoding at the end of a terminated string.
      if ((b & 0xC0) != 0x80) return -1;
      cursor++;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point that needs each length; a lower one is an overlong form, such as C0 80
    // for 0. Surrogates and noncharacters are refused as well, and here the cursor has already
    // passed the whole sequence.
    static const int minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp & 0xFFFE) == 0xFFFE ||
        (cp >= 0xFDD0 && cp <= 0xFDEF) || cp < minimum[n])
      return -1;
    return cp;
  }

  // Writes 1 to 4 bytes and moves cursor past them, without a terminator; the caller provides the
  // room. U+20AC becomes E2 82 AC.
  void utf8Encode(int cp, char*& cursor) {
    if (cp < 0 || cp > 0x10FFFF) throw Exception("Unicode out of range");
    unsigned char* p = reinterpret_cast<unsigned char*>(cursor);
    if (cp < 0x80) {
      *p++ = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
      *p++ = 0xC0 | (cp >> 6);
      *p++ = 0x80 | (cp & 0x3F);
    } else if (cp < 0x10000) {
      *p++ = 0xE0 | (cp >> 12);
      *p++ = 0x80 | ((cp >> 6) & 0x3F);
      *p++ = 0x80 | (cp & 0x3F);
    } else {
      *p++ = 0xF0 | (cp >> 18);
      *p++ = 0x80 | ((cp >> 12) & 0x3F);
      *p++ = 0x80 | ((cp >> 6) & 0x3F);
      *p++ = 0x80 | (cp & 0x3F);
    }
    cursor = reinterpret_cast<char*>(p);
  }

  // Steps back over continuation bytes to the start of the previous character, or stops at limit.
  // With a null limit the caller must know that a character precedes cursor.
  void utf8Prev(const char*& cursor, const char* limit) {
    // Without a limit at most 4 bytes back, the longest character.
    size_t room = limit ? static_cast<size_t>(cursor - limit) : 4;
    if (room == 0) return;
    cursor--;
    room--;
    while (room && (static_cast<unsigned char>(*cursor) & 0xC0) == 0x80) {
      cursor--;
      room--;
    }
  }

  namespace {
    // Next code point of [p, end) (end null: up to the NUL), or -1 when the
    // sequence is invalid; p moves as utf8Decode leaves it. Returns 0 at
    // the end.
    int next(const char*& p, const char* end) {
      if (end ? p >= end : !*p) return 0;
      unsigned char c = static_cast<unsigned char>(*p++);
      if (c < 0x80) return c;
      // p is already past the lead byte, so 1 is added to count it. Without an end, the
      // terminating NUL stops utf8Decode by itself.
      int avail = end ? static_cast<int>(end - p) + 1 : 4;
      return utf8Decode(c, p, avail);
    }

    // Calls f with each code point of [p, end) before the first NUL, -1 for
    // each invalid sequence, until f returns false.
    template <class F> void forEachCodePoint(const char* p, const char* end, F f) {
      for (int cp = next(p, end); cp != 0; cp = next(p, end))
        if (!f(cp)) return;
    }
  }

  int utf8DisplayWidth(const char* text, const char* end) {
    int width = 0;
    const char* p = text;
    for (;;) {
      int cp = next(p, end);
      // Measuring ends at the first invalid sequence as well as at the end of the text. Characters
      // for which wcwidth gives -1 count as one column.
      if (cp <= 0) return width;
      int w = wcwidth(static_cast<wchar_t>(cp));
      width += w < 0 ? 1 : w;
    }
  }

  bool isValidUtf8(const char* text, const char* end) {
    const char* p = text;
    for (;;) {
      // Tested here because next also returns 0 for a NUL inside the range, and the check must go
      // on past it.
      if (end ? p >= end : !*p) return true;
      if (next(p, end) < 0) return false;
    }
  }

  String utf8Sanitise(const char* start, const char* end, int maxBytes) {
    size_t inLen = end ? static_cast<size_t>(end - start) : strlen(start);
    // Each replacement (3 bytes) stands for at least one input byte.
    std::unique_ptr<char[]> out(new char[inLen * 3 + 10]);
    char* o = out.get();
    forEachCodePoint(start, end, [&](int cp) {
      char enc[4];
      char* e = enc;
      utf8Encode(cp < 0 ? 0xFFFD : cp, e);
      // The limit cuts between characters, not inside one: "a" followed by U+20AC with maxBytes 3
      // yields just "a", since 1 + 3 exceeds 3. A negative maxBytes means no limit.
      if (maxBytes >= 0 && (o - out.get()) + (e - enc) > maxBytes) return false;
      memcpy(o, enc, e - enc);
      o += e - enc;
      return true;
    });
    *o = '\0';
    return String(out.get());
  }

  // Moves the start forward to a character boundary, shortening the length by as much, then
  // extends the end to finish the last character. In "a", U+20AC, "b" (5 bytes), offset 1 with
  // length 1 becomes length 3. A null or negative length means up to the end of the text.
  void utf8AlignRange(const char* text, int* offset, int* length) {
    int len = static_cast<int>(strlen(text));
    int off = *offset < 0 ? 0 : *offset > len ? len : *offset;
    int n = (!length || *length < 0) ? len : *length;
    auto continuation = [&](int i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    while (off < len && continuation(off)) {
      off++;
      n--;
    }
    *offset = off;
    if (!length) return;
    if (n < 0) n = 0;
    if (n > len - off) n = len - off;
    while (n > 0 && off + n < len && continuation(off + n)) n++;
    *length = n;
  }

  namespace {
    // A converted text and its length in bytes; the text may hold NULs
    // when the input did.
    struct Converted {
      String text;
      size_t len;
    };

    Converted toUtf8(const char* start, size_t n) {
      std::unique_ptr<char[]> out(new char[n * 3 + 1]);
      char* o = out.get();
      for (size_t i = 0; i < n; i++) {
        unsigned char b = static_cast<unsigned char>(start[i]);
        // Byte 0x80 stands for the euro sign here; other bytes equal their code points. The euro's
        // 3 bytes are the longest result, hence the buffer size.
        utf8Encode(b == 0x80 ? 0x20AC : b, o);
      }
      *o = '\0';
      // Taken before release, after which out no longer holds the pointer.
      size_t len = o - out.get();
      return {String::adopt(out.release()), len};
    }

    Converted toLatin1(const char* start, const char* end) {
      size_t n = end ? static_cast<size_t>(end - start) : strlen(start);
      std::unique_ptr<char[]> out(new char[n + 1]);
      char* o = out.get();
      // Each code point yields one byte, so the output cannot outgrow the input. Invalid sequences
      // and characters above 0xFF other than the euro become '?'.
      forEachCodePoint(start, end, [&o](int cp) {
        *o++ = cp == 0x20AC ? '\x80' : (cp > 0 && cp <= 0xFF) ? static_cast<char>(cp) : '?';
        return true;
      });
      *o = '\0';
      size_t len = o - out.get();
      return {String::adopt(out.release()), len};
    }

    String withEnd(Converted&& c, char** resultEnd) {
      // The end pointer is taken before the move, so the code counts on the move handing over the
      // same buffer.
      if (resultEnd) *resultEnd = c.text.buf() + c.len;
      return std::move(c.text);
    }

    void store(Converted&& c, MBuf<unsigned char>& buffer) {
      buffer.clear();
      buffer.assign(reinterpret_cast<const unsigned char*>(c.text.get()), static_cast<int>(c.len));
      // The converted text is a second copy of the bytes, so it is wiped as well when the buffer
      // asks for that.
      if (buffer.wipe()) wipe(c.text.buf(), c.len);
    }

    // Keeps a negative length from turning into a huge size_t.
    size_t lengthOf(int length) { return length > 0 ? length : 0; }
  }

  String latin1ToUtf8(const char* lStart, const char* lEnd, char** resultEnd) {
    PLAT_ASSERT(lStart || !lEnd);
    if (!lStart) lStart = "";
    // Stops at the first NUL even when lEnd lies beyond it; the overload taking a length converts
    // NULs like other bytes.
    size_t n = lEnd ? strnlen(lStart, lEnd - lStart) : strlen(lStart);
    return withEnd(toUtf8(lStart, n), resultEnd);
  }

  void latin1ToUtf8(int length, const char* data, MBuf<unsigned char>& buffer) {
    store(toUtf8(data, lengthOf(length)), buffer);
  }

  String utf8ToLatin1(const char* start, const char* end, char** resultEnd) {
    return withEnd(toLatin1(start, end), resultEnd);
  }

  void utf8ToLatin1(int length, const char* data, MBuf<unsigned char>& buffer) {
    store(toLatin1(data, data + lengthOf(length)), buffer);
  }

  // Valid printable text is copied, and e itself is doubled to tell it from the start of an
  // escape. With a backslash as e, a newline becomes \^J and a stray byte E9 becomes \M-i, M
  // marking the high bit. The longest form, as in \M^? for FF, takes 4 bytes, hence n * 4.
  String escapeNonPrintable(const char* text, char e) {
    size_t n = strlen(text);
    std::unique_ptr<char[]> out(new char[n * 4 + 1]);
    char* o = out.get();
    const char* p = text;
    while (*p) {
      const char* at = p;
      unsigned char c = static_cast<unsigned char>(*p++);
      int cp = c < 0x80 ? c : utf8Decode(c, p, 4);
      if (cp < 0) {
        // utf8Decode may have consumed several bytes before failing, so each byte from at up to p
        // is escaped separately.
        for (const char* q = at; q < p; q++) {
          unsigned char b = static_cast<unsigned char>(*q);
          *o++ = e;
          if (b >= 0x80) {
            *o++ = 'M';
            b &= 0x7F;
          }
          if (b <= 0x20 || b == 0x7F) {
            *o++ = '^';
            *o++ = static_cast<char>(b ^ 0x40);
          } else {
            *o++ = '-';
            *o++ = static_cast<char>(b);
          }
        }
      } else if (cp == static_cast<unsigned char>(e)) {
        *o++ = e;
        *o++ = e;
      } else if (cp < 0x20 || cp == 0x7F) {
        *o++ = e;
        *o++ = '^';
        *o++ = static_cast<char>(cp ^ 0x40);
      } else {
        memcpy(o, at, p - at);
        o += p - at;
      }
    }
    *o = '\0';
    return String(out.get());
  }

}
