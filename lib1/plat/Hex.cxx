/*
 * Converts between bytes and hexadecimal text, one digit at a time, through hexDigit and
 * addHexDigit.
 */
#include "lib1/plat/Hex.h"

#include <cstring>

namespace plat {

  char hexDigit(int i) {
    if (!(i >= 0 && i <= 15)) throw AssertionFail("i >= 0 && i <= 15", __FILE__, __LINE__);
    return "0123456789abcdef"[i];
  }

  String binToHex(int length, const unsigned char* bytes) {
    // A negative length counts as zero and gives an empty string.
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    char* out = new char[2 * n + 1];
    for (size_t i = 0; i < n; i++) {
      out[2 * i] = hexDigit(bytes[i] >> 4);
      out[2 * i + 1] = hexDigit(bytes[i] & 15);
    }
    out[2 * n] = '\0';
    return String::adopt(out);
  }

  // Shifts the accumulator by one digit and adds the new one: from 0, "3f" gives 3, then 3 * 16 +
  // 15 = 63. A bad character leaves it unchanged.
  bool addHexDigit(char c, int* accumulator) {
    if (c >= 'A' && c <= 'F') c += 'a' - 'A';
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else return false;
    *accumulator = *accumulator * 16 + v;
    return true;
  }

  bool hexToBin(const char* text, MBuf<unsigned char>& buffer) {
    buffer.clear();
    size_t len = strLen(text);
    if (len == 0) return true;
    if (len % 2) return false;
    // Decoding into a separate buffer keeps the caller's empty if a later digit is bad. The new
    // buffer takes over the caller's wipe setting.
    MBuf<unsigned char> out(static_cast<int>(len / 2), buffer.wipe());
    for (size_t i = 0; i < len; i += 2) {
      int v = 0;
      if (!addHexDigit(text[i], &v) || !addHexDigit(text[i + 1], &v)) return false;
      out[i / 2] = static_cast<unsigned char>(v);
    }
    buffer = std::move(out);
    return true;
  }

}
