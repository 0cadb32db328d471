#ifndef LIB1_PLAT_DSTRING_H
#define LIB1_PLAT_DSTRING_H

#include "lib1/plat/String.h"

#include <cstdarg>
#include <map>

namespace plat {

  typedef std::map<String, String, StrLess> StringMap;

  // The growable text builder. Capacity is a power of two, at least 8.
  class DString {
  public:
    DString() {}
    explicit DString(int initialCapacity);
    // Formatted text; the tag keeps it apart from the other constructors.
    struct Fmt {};
    DString(Fmt, const char* format, ...) PLAT_PRINTF(3, 4);
    // Copies text with every $NAME, ${NAME} and $$ expanded from vars (exact
    // names) and then the environment. With strict set an unknown name
    // throws "unknown environment variable: %s".
    DString(const char* text, const StringMap* vars, bool strict);
    DString(const DString& other) { assign(other); }
    DString(DString&& other) noexcept
      : data_(std::move(other.data_)), capacity_(other.capacity_), length_(other.length_),
        wipe_(other.wipe_) {
      other.capacity_ = 0;
      other.length_ = 0;
    }
    ~DString() { clear(); }
    DString& operator=(const DString& other) {
      if (this != &other) assign(other);
      return *this;
    }
    DString& operator=(DString&& other) noexcept;

    // The text; "" before anything was allocated.
    const char* str() const { return data_ ? data_.get() : ""; }
    // The text or null before anything was allocated.
    const char* data() const { return data_.get(); }
    char* buf() { return data_.get(); }
    int length() const { return static_cast<int>(length_); }
    int capacity() const { return static_cast<int>(capacity_); }
    bool empty() const { return length_ == 0; }

    // With the wipe flag set the text is a secret: an array is zeroed
    // before it is released or outgrown. Whole-text rewrites (replacing,
    // wrapping) are not for secrets.
    void setWipe(bool wipe) { wipe_ = wipe; }

    void reserve(size_t n);
    void assign(const DString& other);
    void clear();
    int append(const char* text, int length = -1);
    void appendChars(char c, int count);
    void vappendFormat(const char* format, va_list ap);
    void appendFormat(const char* format, ...) PLAT_PRINTF(2, 3);
    void replace(int start, int end, const char* text, int length = -1);
    void appendReplacing(const char* text, const char* pattern, const char* replacement);
    void replaceAll(const char* pattern, const char* replacement);
    // Word-wraps in display columns; continuation lines begin with indent
    // spaces.
    void wrap(int width, int indent);
    // Hands the text over (null when nothing was allocated).
    String release();
    // Called after the caller shortened the text in place with a NUL.
    void resync();

  private:
    std::unique_ptr<char[]> data_;
    size_t capacity_ = 0;
    size_t length_ = 0;
    bool wipe_ = false;
  };

}

#endif
