/*
 * Implements the owning String and the text functions around it, from copying and fixed buffers to
 * splitting, number reading, clearing and matching. New texts are arrays made with new[], because
 * String releases them with delete[]. The appending functions first look for the end of the text
 * already in the buffer, so it must be initialised; strAppend and vappendFormat then hand a cut
 * result to utf8TrimPartial. parseInt and parseUInt add a check for trailing characters to readInt
 * and readUInt, which share readLong.
 */
#include "lib1/plat/String.h"
#include "lib1/plat/Utf8.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace plat {

  String::String(const char* text) : p(strDup(text).p.release()) {}

  String::String(const String& other) : p(strDup(other.get()).p.release()) {}

  String& String::operator=(const String& other) {
    // The copy is complete before the old array is freed, so a failed allocation leaves this text
    // as it was.
    if (this != &other) p.reset(strDup(other.get()).release());
    return *this;
  }

  bool StrLess::operator()(const char* a, const char* b) const {
    // Null is less than any text and equal to another null, which keeps the ordering strict for
    // sorted containers.
    if (!a || !b) return !a && b;
    return strcmp(a, b) < 0;
  }

  bool StrCaseLess::operator()(const char* a, const char* b) const {
    if (!a || !b) return !a && b;
    return strcasecmp(a, b) < 0;
  }

  String strDup(const char* text, int length) {
    if (!text) return String();
    size_t n = strLenMax(text, length);
    char* copy = new char[n + 1];
    memcpy(copy, text, n);
    copy[n] = '\0';
    return String::adopt(copy);
  }

  size_t strLen(const char* text) { return text ? strlen(text) : 0; }

  size_t strLenMax(const char* text, int maximum) {
    if (!text) return 0;
    if (maximum < 0) return strlen(text);
    return strnlen(text, static_cast<size_t>(maximum));
  }

  // Returns the full length of text, not the number of bytes copied, so a result of size or more
  // tells the caller that it was cut.
  size_t strCopy(char* buffer, const char* text, size_t size) {
    size_t len = strLen(text);
    size_t n = len < size - 1 ? len : size - 1;
    if (n) memcpy(buffer, text, n);
    buffer[n] = '\0';
    return len;
  }

  void utf8TrimPartial(char* start, size_t length) {
    if (length < 2) return;
    // The last written byte is just before the NUL slot.
    unsigned char* end = reinterpret_cast<unsigned char*>(start) + length - 1;
    unsigned char* q = end;
    // Steps back over continuation bytes to the lead byte, whose leading one bits give the
    // character's length. With "a", E2, 82 and the NUL slot, length is 4: the lead E2 at offset 1
    // needs 3 bytes, which would reach past the slot at offset 3, so the text is cut back to "a".
    for (int i = 0; i < 4; i++) {
      if (q == reinterpret_cast<unsigned char*>(start)) return;
      q--;
      if ((*q & 0xC0) == 0x80) continue;
      if (*q < 0x80) return;
      int ones = 0;
      while (ones < 8 && (*q & (0x80 >> ones))) ones++;
      if (ones < 2 || ones > 4) return;
      if (q + ones > end) *q = '\0';
      return;
    }
  }

  size_t strAppend(char* buffer, size_t size, const char* text, int length) {
    // Stopping at size - 1 keeps used in range even if no NUL is found, so room cannot wrap below
    // 0.
    size_t used = strnlen(buffer, size - 1);
    size_t len = strLenMax(text, length);
    size_t room = size - 1 - used;
    if (len <= room) {
      if (len) memcpy(buffer + used, text, len);
      buffer[used + len] = '\0';
      return used + len;
    }
    if (room) memcpy(buffer + used, text, room);
    buffer[size - 1] = '\0';
    // Trimming starts at the appended part, so the earlier text stays untouched. The extra 1
    // counts the NUL slot.
    utf8TrimPartial(buffer + used, room + 1);
    return size - 1;
  }

  void vappendFormat(char* buffer, size_t size, const char* format, va_list ap) {
    size_t used = strnlen(buffer, size - 1);
    size_t room = size - used;
    int n = vsnprintf(buffer + used, room, format, ap);
    // A negative result is a formatting error; the terminator is put back to drop partial output.
    if (n < 0) {
      buffer[used] = '\0';
      return;
    }
    // vsnprintf returns the length the whole output needs, so room or more means it was cut.
    if (static_cast<size_t>(n) >= room) utf8TrimPartial(buffer + used, room);
  }

  void appendFormat(char* buffer, size_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vappendFormat(buffer, size, format, ap);
    va_end(ap);
  }

  void appendChars(char* buffer, size_t size, char c, int count) {
    size_t used = strnlen(buffer, size - 1);
    size_t room = size - 1 - used;
    size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (n > room) n = room;
    memset(buffer + used, c, n);
    buffer[used + n] = '\0';
  }

  bool startsWith(const char* text, const char* prefix) {
    // A null text matches only a null or empty prefix.
    if (!text || !prefix) return !prefix || !*prefix;
    return strncmp(text, prefix, strlen(prefix)) == 0;
  }

  bool endsWith(const char* text, const char* suffix) {
    if (!text || !suffix) return !suffix || !*suffix;
    size_t t = strlen(text), s = strlen(suffix);
    return s <= t && memcmp(text + t - s, suffix, s) == 0;
  }

  char* strSplit(char*& cursor, char separator) {
    char* token = cursor;
    if (!token) return nullptr;
    char* sep = strchr(token, separator);
    // strchr finds the terminator when separator is NUL; the second test then keeps the cursor
    // from moving past the end. "a,,b" gives "a", "" and "b".
    if (sep && separator) {
      *sep = '\0';
      cursor = sep + 1;
    } else {
      cursor = nullptr;
    }
    return token;
  }

  char* strSplitAny(char*& cursor, const char* separators, char* found) {
    // A NUL in found tells the caller that the token ended with the text, not at a separator.
    if (found) *found = '\0';
    char* token = cursor;
    if (!token) return nullptr;
    size_t n = strcspn(token, separators);
    if (token[n]) {
      if (found) *found = token[n];
      token[n] = '\0';
      cursor = token + n + 1;
    } else {
      cursor = nullptr;
    }
    return token;
  }

  char* strSplitLast(char*& cursor, char separator) {
    char* text = cursor;
    if (!text) return nullptr;
    char* sep = separator ? strrchr(text, separator) : nullptr;
    if (!sep) {
      cursor = nullptr;
      return text;
    }
    *sep = '\0';
    // The cursor stays at the start of the shortened text: "a.b.c" returns "c" and leaves "a.b"
    // for the next call.
    return sep + 1;
  }

  namespace {
    // Reads a number as strtoll does; false when no digit was read or it
    // overflowed. The sign rule for unsigned values is the caller's.
    bool readLong(long long* value, const char*& cursor, int base) {
      int saved = errno;
      // strtoll reports overflow through errno but does not clear it on success, so an old value
      // would look like a failure.
      errno = 0;
      char* end = nullptr;
      long long v = strtoll(cursor, &end, base);
      bool ok = end != cursor && errno == 0;
      errno = saved;
      if (!ok) return false;
      *value = v;
      cursor = end;
      return true;
    }
  }

  bool readInt(int* result, const char*& cursor, int base) {
    *result = 0;
    const char* p = cursor;
    long long v;
    // The range is checked before narrowing: 2147483648 fits a long long but is refused for a
    // 32-bit int.
    if (!p || !readLong(&v, p, base) || v < INT_MIN || v > INT_MAX) return false;
    *result = static_cast<int>(v);
    cursor = p;
    return true;
  }

  bool parseInt(int* result, const char* text, int base) {
    const char* p = text;
    if (!readInt(result, p, base)) return false;
    // The whole text must be used up: "12x" reads 12, then is refused and the result goes back to
    // 0.
    if (*p) {
      *result = 0;
      return false;
    }
    return true;
  }

  bool readUInt(unsigned int* result, const char*& cursor, int base) {
    *result = 0;
    const char* p = cursor;
    long long v;
    if (!p || !readLong(&v, p, base) || v < 0 || v > static_cast<long long>(UINT_MAX)) return false;
    // Looks for a sign in the characters read, because "-0" has the value 0 and passes the range
    // check.
    if (memchr(cursor, '-', p - cursor)) return false;
    *result = static_cast<unsigned int>(v);
    cursor = p;
    return true;
  }

  bool parseUInt(unsigned int* result, const char* text, int base) {
    const char* p = text;
    if (!readUInt(result, p, base)) return false;
    if (*p) {
      *result = 0;
      return false;
    }
    return true;
  }

  int readIntOrThrow(const char*& cursor, int base) {
    int v;
    if (!readInt(&v, cursor, base)) throw BadInt();
    return v;
  }

  void trimRight(String& text) {
    char* p = text.buf();
    if (!p) return;
    size_t n = strlen(p);
    while (n && isspace(static_cast<unsigned char>(p[n - 1]))) n--;
    p[n] = '\0';
  }

  void trimLeft(String& text) {
    const char* p = text.get();
    if (!p || !isspace(static_cast<unsigned char>(*p))) return;
    while (isspace(static_cast<unsigned char>(*p))) p++;
    // p points into the old array, which is freed only after the copy has been made.
    text = strDup(p);
  }

  void insertEvery(String& text, char separator, int n) {
    const char* p = text.get();
    if (!p || n <= 0) return;
    size_t len = strlen(p);
    // Groups are counted from the left, with no separator at the end: 7 characters with n = 3 need
    // (7 - 1) / 3 = 2, giving "123,456,7".
    size_t extra = len ? (len - 1) / n : 0;
    char* out = new char[len + extra + 1];
    size_t o = 0;
    for (size_t i = 0; i < len; i++) {
      if (i && i % n == 0) out[o++] = separator;
      out[o++] = p[i];
    }
    out[o] = '\0';
    text.reset(out);
  }

  void toUpper(String& text) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact whatever
    // the locale.
    for (char* p = text.buf(); p && *p; p++)
      if (*p >= 'a' && *p <= 'z') *p -= 'a' - 'A';
  }

  void toLower(String& text) {
    for (char* p = text.buf(); p && *p; p++)
      if (*p >= 'A' && *p <= 'Z') *p += 'a' - 'A';
  }

  void addUnique(StringList& list, const char* text) {
    for (const String& s : list) {
      if (!s.get() || !text) {
        // Null counts as a value of its own, so the list takes it at most once.
        if (!s.get() && !text) return;
      } else if (strcmp(s.get(), text) == 0) {
        return;
      }
    }
    list.push_back(strDup(text));
  }

  void wipe(void* memory, size_t length) {
    // Without volatile the compiler could drop these writes when the memory is not read again.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(memory);
    for (size_t i = 0; i < length; i++) p[i] = 0;
  }

  void wipeAndReplace(String& variable, String&& replacement) {
    // The wipe must come first, as the assignment frees the old array.
    if (char* old = variable.buf()) wipe(old, strlen(old));
    variable = std::move(replacement);
  }

  bool constTimeEqual(const void* a, const void* b, size_t length) {
    const volatile unsigned char* x = static_cast<const volatile unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const volatile unsigned char*>(b);
    volatile unsigned char diff = 0;
    // Differences are collected without an early exit, so the number of steps does not show where
    // the first one lies.
    for (size_t i = 0; i < length; i++) diff = diff | (x[i] ^ y[i]);
    return diff == 0;
  }

  bool wildcardMatch(const char* pattern, const char* name, bool caseSensitive, int flags) {
    for (;; pattern++, name++) {
      if ((flags & WildcardStar) && *pattern == '*') {
        const char* rest = pattern + 1;
        // Tries the rest of the pattern on each tail of name, the empty one included: "a*c" on
        // "abc" fails at "bc" and matches at "c", and "a*" matches "a".
        for (const char* n = name;; n++) {
          if (wildcardMatch(rest, n, caseSensitive, flags)) return true;
          if (!*n) return false;
        }
      }
      if (!*pattern || !*name) return !*pattern && !*name;
      char p = *pattern, c = *name;
      if (!caseSensitive) {
        p = static_cast<char>(tolower(static_cast<unsigned char>(p)));
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      }
      if (p != c) return false;
    }
  }

  // Works in place, as out never passes in. "&File" becomes "File" with the mark on "F", and
  // "A&&B" becomes "A&B" without a mark. The first mark counts; later ones are just removed, as is
  // a lone "&" at the end. The position points into label, or is null without a mark.
  int stripMnemonic(char* label, char** position) {
    char* mark = nullptr;
    char* out = label;
    for (char* in = label; *in; in++) {
      if (*in != '&') {
        *out++ = *in;
        continue;
      }
      if (!in[1]) break;
      in++;
      if (*in != '&' && !mark) mark = out;
      *out++ = *in;
    }
    *out = '\0';
    if (position) *position = mark;
    if (!mark) return 0;
    unsigned char lead = static_cast<unsigned char>(*mark);
    if (lead < 0x80) return lead;
    const char* cursor = mark + 1;
    int cp = utf8Decode(lead, cursor, static_cast<int>(strnlen(mark, 4)));
    // A failed decode also gives 0, though position still points to the marked character.
    return cp < 0 ? 0 : cp;
  }

}
