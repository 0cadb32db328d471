#ifndef LIB1_PLAT_STRING_H
#define LIB1_PLAT_STRING_H

#include "lib1/plat/Exception.h"

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <vector>

namespace plat {

  // An owned NUL-terminated UTF-8 text, or null. Copies duplicate the text.
  class String {
  public:
    String() {}
    String(std::nullptr_t) {}
    // Copies the text (null stays null).
    explicit String(const char* text);
    String(const String& other);
    String(String&& other) noexcept : p(std::move(other.p)) {}
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept { p = std::move(other.p); return *this; }
    String& operator=(std::nullptr_t) { p.reset(); return *this; }

    // Takes ownership of an array made with new[].
    static String adopt(char* owned) { String s; s.p.reset(owned); return s; }

    const char* get() const { return p.get(); }
    char* buf() { return p.get(); }
    operator const char*() const { return p.get(); }
    bool isNull() const { return !p; }
    // Hands the array over to a caller who releases it with delete[].
    char* release() { return p.release(); }
    void reset(char* owned = nullptr) { p.reset(owned); }

  private:
    std::unique_ptr<char[]> p;
  };

  typedef std::vector<String> StringList;

  // Orders texts by byte comparison; null sorts first.
  struct StrLess {
    typedef void is_transparent;
    bool operator()(const char* a, const char* b) const;
  };
  // Orders texts by case-insensitive byte comparison; null sorts first.
  struct StrCaseLess {
    typedef void is_transparent;
    bool operator()(const char* a, const char* b) const;
  };

  // Copy of the text or of its first length bytes (stopping at a NUL);
  // length below 0 means the whole text. Null gives null.
  String strDup(const char* text, int length = -1);
  inline String strDupMax(const char* text, int length = -1) { return strDup(text, length); }
  size_t strLen(const char* text);
  // Length limited to maximum (negative: unlimited); null has length 0.
  size_t strLenMax(const char* text, int maximum);

  // Fixed buffers: size is the buffer's full size (at least 1); the result
  // is always NUL-terminated and never overruns.
  size_t strCopy(char* buffer, const char* text, size_t size);
  size_t strAppend(char* buffer, size_t size, const char* text, int length = -1);
  void vappendFormat(char* buffer, size_t size, const char* format, va_list ap);
  void appendFormat(char* buffer, size_t size, const char* format, ...) PLAT_PRINTF(3, 4);
  void appendChars(char* buffer, size_t size, char c, int count);
  // After a cut: removes an incomplete UTF-8 character at the end of the
  // length bytes from start (the last of which is the NUL slot).
  void utf8TrimPartial(char* start, size_t length);

  bool startsWith(const char* text, const char* prefix);
  bool endsWith(const char* text, const char* suffix);

  // In-place splitting; the cursor is advanced (null at the end).
  char* strSplit(char*& cursor, char separator);
  char* strSplitAny(char*& cursor, const char* separators, char* found);
  char* strSplitLast(char*& cursor, char separator);

  // Integer parsing as strtol with the given base; refused texts leave
  // result 0 and the cursor unchanged. errno is preserved.
  bool readInt(int* result, const char*& cursor, int base);
  bool parseInt(int* result, const char* text, int base);
  bool readUInt(unsigned int* result, const char*& cursor, int base);
  bool parseUInt(unsigned int* result, const char* text, int base);
  int readIntOrThrow(const char*& cursor, int base);

  void trimRight(String& text);
  void trimLeft(String& text);
  void insertEvery(String& text, char separator, int n);
  void toUpper(String& text);
  void toLower(String& text);
  void addUnique(StringList& list, const char* text);

  // Secrets.
  void wipe(void* memory, size_t length);
  void wipeAndReplace(String& variable, String&& replacement);
  // Wipes and clears a text holding a secret when the scope ends, however
  // it ends.
  struct WipeOnExit {
    String& text;
    ~WipeOnExit() { wipeAndReplace(text, String()); }
  };
  bool constTimeEqual(const void* a, const void* b, size_t length);

  enum { WildcardStar = 1 };
  bool wildcardMatch(const char* pattern, const char* name, bool caseSensitive, int flags);
  // Removes '&' markers from a label; returns the marked code point or 0.
  int stripMnemonic(char* label, char** position);

}

#endif
