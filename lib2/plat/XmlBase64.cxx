/*
 * Converts between bytes and Base64 text in vectors that the object owns, so a returned pointer
 * lasts until the same kind of call is made again. Decoding makes two passes: decodedSize() checks
 * the characters and computes the capacity, then decode() fills it and reports a shortfall as a
 * warning.
 */
#include "lib2/plat/XmlBase64.h"
#include "lib2/plat/XmlText.h"

namespace xml {

  namespace {

    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    bool skipped(char c) {
      return c == '\t' || c == '\n' || c == '\r' || c == ' ';
    }

    int valueOf(char c) {
      if (c >= 'A' && c <= 'Z') return c - 'A';
      if (c >= 'a' && c <= 'z') return c - 'a' + 26;
      if (c >= '0' && c <= '9') return c - '0' + 52;
      if (c == '+') return 62;
      if (c == '/') return 63;
      return -1;
    }

    void setCode(int* code, int value) {
      if (code) *code = value;
    }

  }

  const char* Base64Buffer::encode(const unsigned char* bytes, size_t length, bool lineBreaks) {
    size_t groups = (length + 2) / 3;
    // For 55 bytes with line breaks there are 19 groups: 76 characters, one line feed and the
    // terminator, 78 in all.
    encoded.assign(groups * 4 + (lineBreaks ? groups / 18 : 0) + 1, 0);
    char* out = encoded.data();
    size_t i = 0, group = 0;
    while (i < length) {
      // Absent bytes stay zero bits. A single byte 0x4D gives the indexes 19 and 16, and padding
      // fills the group: "TQ==".
      unsigned v = unsigned(bytes[i]) << 16;
      size_t n = length - i < 3 ? length - i : 3;
      if (n > 1) v |= unsigned(bytes[i + 1]) << 8;
      if (n > 2) v |= bytes[i + 2];
      *out++ = alphabet[(v >> 18) & 63];
      *out++ = alphabet[(v >> 12) & 63];
      *out++ = n > 1 ? alphabet[(v >> 6) & 63] : '=';
      *out++ = n > 2 ? alphabet[v & 63] : '=';
      i += n;
      group++;
      if (lineBreaks && n == 3 && group % 18 == 0)
        *out++ = '\n';
    }
    *out = 0;
    return encoded.data();
  }

  size_t Base64Buffer::decodedSize(const char* text, int* code) {
    setCode(code, CodeNone);
    if (!text) return 0;
    size_t count = 0, trailingPad = 0;
    for (const char* p = text; *p; p++) {
      if (skipped(*p)) continue;
      if (*p == '=') {
        // Padding counts as trailing until a later data character resets it.
        trailingPad++;
      } else if (valueOf(*p) >= 0) {
        trailingPad = 0;
      } else {
        setCode(code, CodeBase64IllegalChar);
        return 0;
      }
      count++;
    }
    if (count % 4 != 0)
      setCode(code, CodeBase64Length);
    // "TQ==" has 4 characters, 2 of them padding, so (4 - 2) * 3 / 4 gives 1 byte.
    return (count - trailingPad) * 3 / 4;
  }

  const unsigned char* Base64Buffer::decode(const char* text, size_t* size, int* code) {
    int sizeCode = CodeNone;
    size_t capacity = decodedSize(text, &sizeCode);
    if (size) *size = 0;
    if (sizeCode == CodeBase64IllegalChar) {
      setCode(code, sizeCode);
      return nullptr;
    }
    // The extra byte holds the terminator and also makes the result non-null when the text is null
    // or empty.
    decoded.assign(capacity + 1, 0);
    size_t produced = 0;
    unsigned bits = 0;
    int bitCount = 0;
    int result = sizeCode;
    const char* p = text ? text : "";
    for (;; p++) {
      if (*p && skipped(*p)) continue;
      // Decoding stops at the first '='. "TQ=A" has a capacity of 3 but yields 1 byte, hence the
      // truncation warning.
      if (!*p || *p == '=') {
        // The end of the data: whole only when every byte is there.
        if (produced < capacity) result = CodeBase64Truncated;
        break;
      }
      int v = valueOf(*p);
      if (v < 0) {
        setCode(code, CodeBase64IllegalChar);
        return nullptr;
      }
      // Bits gather until a byte is complete: for "TQ", 19 then 16 make 1232 in 12 bits, and
      // dropping the low 4 leaves 77, or 0x4D.
      bits = (bits << 6) | unsigned(v);
      bitCount += 6;
      if (bitCount >= 8) {
        bitCount -= 8;
        if (produced >= capacity) {
          setCode(code, CodeBase64OutputTooSmall);
          return nullptr;
        }
        decoded[produced++] = (unsigned char)((bits >> bitCount) & 0xFF);
        bits &= (1u << bitCount) - 1;
      }
    }
    decoded[produced] = 0;
    if (size) *size = produced;
    setCode(code, result);
    return decoded.data();
  }

}
