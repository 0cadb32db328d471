/*
 * Builds text in one growable, NUL-terminated array and rewrites it: formatting, replacing, word
 * wrapping and expansion of $ variables. Writers ask reserve for room that counts the closing NUL,
 * write at length_, then put the NUL back behind the new text. An object starts without an array,
 * and clear and release return it to that state. The wipe flag decides whether an array is zeroed
 * before it is freed.
 */
#include "lib1/plat/DString.h"
#include "lib1/plat/Utf8.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

  DString::DString(int initialCapacity) { reserve(initialCapacity > 0 ? initialCapacity : 1); }

  DString::DString(Fmt, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vappendFormat(format, ap);
    va_end(ap);
  }

  // Without the self test, clear would destroy the text about to be moved. The wipe flag is
  // sticky: it ends up set if either side had it.
  DString& DString::operator=(DString&& other) noexcept {
    if (this == &other) return *this;
    clear();
    wipe_ = wipe_ || other.wipe_;
    data_ = std::move(other.data_);
    capacity_ = other.capacity_;
    length_ = other.length_;
    other.capacity_ = 0;
    other.length_ = 0;
    return *this;
  }

  void DString::reserve(size_t n) {
    if (data_ && capacity_ >= n) return;
    // Doubling from 8 keeps the capacity a power of two: n = 9 gives 16. The test before the shift
    // stops cap from overflowing to 0 and looping forever.
    size_t cap = 8;
    while (cap < n) {
      if (cap > (static_cast<size_t>(-1) >> 2)) throw std::bad_alloc();
      cap <<= 1;
    }
    std::unique_ptr<char[]> fresh(new char[cap]);
    if (data_) memcpy(fresh.get(), data_.get(), length_ + 1);
    else fresh[0] = '\0';
    // The outgrown array still holds the text, so it is zeroed before the assignment below frees
    // it.
    if (data_ && wipe_) wipe(data_.get(), capacity_);
    data_ = std::move(fresh);
    capacity_ = cap;
  }

  void DString::assign(const DString& other) {
    clear();
    wipe_ = wipe_ || other.wipe_;
    if (!other.data_) return;
    data_.reset(new char[other.capacity_]);
    memcpy(data_.get(), other.data_.get(), other.capacity_);
    capacity_ = other.capacity_;
    length_ = other.length_;
  }

  void DString::clear() {
    if (data_ && wipe_) wipe(data_.get(), capacity_);
    data_.reset();
    capacity_ = 0;
    length_ = 0;
  }

  // text must not point into this builder's own array, which reserve may free before the copy.
  // Even an empty text allocates, so data() is not null afterwards.
  int DString::append(const char* text, int length) {
    size_t n = strLenMax(text, length);
    reserve(length_ + n + 1);
    if (n) memcpy(data_.get() + length_, text, n);
    length_ += n;
    data_[length_] = '\0';
    return static_cast<int>(length_);
  }

  void DString::appendChars(char c, int count) {
    if (count < 1) return;
    reserve(length_ + count + 1);
    memset(data_.get() + length_, c, count);
    length_ += count;
    data_[length_] = '\0';
  }

  // Formats into the spare room and retries with the length vsnprintf reports. For an empty
  // builder, "%s" and 20 characters, g = 2 gives capacity 8; the result 20 does not fit, so g = 20
  // gives capacity 32. Each try consumes its argument list, hence the copy.
  void DString::vappendFormat(const char* format, va_list ap) {
    size_t g = strlen(format);
    for (;;) {
      reserve(length_ + g + 1);
      size_t room = capacity_ - length_;
      va_list copy;
      va_copy(copy, ap);
      int n = vsnprintf(data_.get() + length_, room, format, copy);
      va_end(copy);
      if (n < 0) {
        data_[length_] = '\0';
        // An encoding error does not go away with more room.
        if (g > (1u << 20)) return;
        g = g * 2 + 1;
        continue;
      }
      if (static_cast<size_t>(n) >= room) {
        data_[length_] = '\0';
        g = n;
        continue;
      }
      length_ += n;
      return;
    }
  }

  void DString::appendFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vappendFormat(format, ap);
    va_end(ap);
  }

  void DString::replace(int start, int end, const char* text, int length) {
    if (start < 0 || end < start || static_cast<size_t>(end) > length_) return;
    size_t n = strLenMax(text, length);
    size_t tail = length_ - end;
    size_t newLen = length_ - (end - start) + n;
    reserve(newLen + 1);
    char* d = data_.get();
    // The tail moves first, NUL included, because the new text may cover its old place: replace(1,
    // 3, "XYZ") on "abcdef" moves "def" from 3 to 4 and gives "aXYZdef".
    memmove(d + start + n, d + end, tail + 1);
    if (n) memcpy(d + start, text, n);
    length_ = newLen;
  }

  void DString::appendReplacing(const char* text, const char* pattern, const char* replacement) {
    size_t findLen = strLen(pattern);
    // An empty pattern would match at p forever without advancing.
    PLAT_ASSERT(findLen);
    const char* p = text;
    while (const char* hit = strstr(p, pattern)) {
      append(p, static_cast<int>(hit - p));
      append(replacement);
      p = hit + findLen;
    }
    append(p);
  }

  void DString::replaceAll(const char* pattern, const char* replacement) {
    if (!data_) return;
    DString out;
    out.appendReplacing(data_.get(), pattern, replacement);
    *this = std::move(out);
  }

  void DString::wrap(int width, int indent) {
    if (!data_) return;
    const char* p = data_.get();
    DString out;
    out.reserve(length_ + 1);
    int column = 0;
    auto spacesAt = [](const char*& q) {
      const char* s = q;
      while (*q == ' ') q++;
      return static_cast<int>(q - s);
    };
    int pending = spacesAt(p);
    for (;;) {
      const char* word = p;
      while (*p && *p != ' ' && *p != '\n') p++;
      int w = utf8DisplayWidth(word, p);
      // The column test keeps a word wider than the line from causing a break at column 0. With
      // width 10 and indent 2, "hello big world" reaches column 9; 9 + 1 + 5 exceeds 10, so
      // "world" starts a new line after two spaces and the pending space is dropped.
      if (column + pending + w > width && column > 0) {
        out.append("\n");
        out.appendChars(' ', indent);
        column = indent;
      } else {
        out.appendChars(' ', pending);
        column += pending;
      }
      out.append(word, static_cast<int>(p - word));
      column += w;
      if (*p == ' ') {
        pending = spacesAt(p);
        if (!*p) break;
      } else if (*p == '\n') {
        out.append("\n");
        p++;
        column = 0;
        pending = spacesAt(p);
      } else {
        break;
      }
    }
    *this = std::move(out);
  }

  String DString::release() {
    capacity_ = 0;
    length_ = 0;
    return String::adopt(data_.release());
  }

  void DString::resync() { length_ = data_ ? strlen(data_.get()) : 0; }

  namespace {
    bool isNameChar(char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
  }

  DString::DString(const char* text, const StringMap* vars, bool strict) {
    reserve(strLen(text) + 1);
    const char* p = text ? text : "";
    while (*p) {
      const char* dollar = strchr(p, '$');
      if (!dollar) {
        append(p);
        break;
      }
      append(p, static_cast<int>(dollar - p));
      p = dollar + 1;
      String name;
      if (*p == '{') {
        p++;
        const char* close = strchr(p, '}');
        size_t n = close ? static_cast<size_t>(close - p) : strlen(p);
        name = strDup(p, static_cast<int>(n));
        p += n;
        if (close) p++;
        // "${}" yields a plain $, as "$$" does. An unclosed "${" takes the rest of the text as its
        // name.
        if (n == 0) {
          append("$");
          continue;
        }
      } else if (*p == '$') {
        append("$");
        p++;
        continue;
      } else if (isNameChar(*p)) {
        const char* s = p;
        while (isNameChar(*p)) p++;
        name = strDup(s, static_cast<int>(p - s));
      } else {
        // A $ before any other character, or at the end, is dropped: "a$-b" gives "a-b".
        continue;
      }
      // vars wins over the environment, and a value is appended as it is, without expanding a $
      // inside it.
      if (vars) {
        auto it = vars->find(name);
        if (it != vars->end()) {
          append(it->second.get());
          continue;
        }
      }
      const char* value = getenv(name.get());
      if (value) append(value);
      else if (strict) throw ExceptionFmt("unknown environment variable: %s", name.get());
    }
  }

}
