#ifndef LIB2_PLAT_XMLBASE64_H
#define LIB2_PLAT_XMLBASE64_H

// Base64 for XML texts, with buffers the object keeps between calls.

#include <cstddef>
#include <vector>

namespace xml {

  class Base64Buffer {
  public:
    // Standard Base64; with lineBreaks a line feed follows every 18th whole
    // group (lines of 72 characters). Valid until the next call.
    const char* encode(const unsigned char* bytes, size_t length, bool lineBreaks);
    // Bytes the text decodes to; 0 with code 18 for an illegal character,
    // code 17 (a warning) when the characters are no multiple of 4.
    static size_t decodedSize(const char* text, int* code = nullptr);
    // The decoded bytes (with a NUL after them), or null on an error; code
    // 19 is a warning that comes with the bytes decoded so far.
    const unsigned char* decode(const char* text, size_t* size, int* code = nullptr);

  private:
    std::vector<char> encoded;
    std::vector<unsigned char> decoded;
  };

}

#endif
