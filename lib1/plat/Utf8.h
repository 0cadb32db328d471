#ifndef LIB1_PLAT_UTF8_H
#define LIB1_PLAT_UTF8_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

namespace plat {

  // Invalid UTF-8 text; type name empty.
  class BadUtf8 : public Exception {
  public:
    // Text from outside goes in as an argument: BadUtf8("%s", text).
    explicit BadUtf8(const char* format, ...) PLAT_PRINTF(2, 3);
  private:
    void reportIfAsked();
  };

  // Decodes one multi-byte character whose lead byte (0x80 or above) was
  // read; cursor points just after it and available counts the lead byte.
  // Returns -1 for an invalid or incomplete sequence.
  int utf8Decode(unsigned char lead, const char*& cursor, int available);
  // Writes 1 to 4 bytes; throws above U+10FFFF.
  void utf8Encode(int codePoint, char*& cursor);
  void utf8Prev(const char*& cursor, const char* limit);

  // Terminal columns up to end (or the NUL), stopping at invalid text.
  int utf8DisplayWidth(const char* text, const char* end = nullptr);
  bool isValidUtf8(const char* text, const char* end = nullptr);
  // Copy with each invalid sequence replaced by U+FFFD, at most maxBytes
  // bytes (negative: unlimited), never cut inside a character.
  String utf8Sanitise(const char* start, const char* end = nullptr, int maxBytes = -1);
  void utf8AlignRange(const char* text, int* offset, int* length);

  // 8-bit text is Latin-1 with the euro sign at 0x80.
  String latin1ToUtf8(const char* start, const char* end = nullptr, char** resultEnd = nullptr);
  void latin1ToUtf8(int length, const char* data, MBuf<unsigned char>& buffer);
  String utf8ToLatin1(const char* start, const char* end = nullptr, char** resultEnd = nullptr);
  void utf8ToLatin1(int length, const char* data, MBuf<unsigned char>& buffer);

  // Control characters, DEL and invalid bytes written as escapes.
  String escapeNonPrintable(const char* text, char escape);

}

#endif
