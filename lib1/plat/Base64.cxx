/*
 * Turns each group of three bytes into four characters and encodes a remainder of one or two bytes
 * separately.
 */
#include "lib1/plat/Base64.h"

namespace plat {

  String base64Encode(int length, const unsigned char* bytes, bool urlSafe) {
    const char* alphabet = urlSafe
      ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
      : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    // Rounds up to whole groups: 4 bytes need 8 characters, and the extra room takes the
    // terminator.
    char* out = new char[4 * ((n + 2) / 3) + 3];
    char* o = out;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
      unsigned int v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
      *o++ = alphabet[v >> 18];
      *o++ = alphabet[(v >> 12) & 63];
      *o++ = alphabet[(v >> 6) & 63];
      *o++ = alphabet[v & 63];
    }
    if (i < n) {
      // Missing bytes count as zero bits: the single byte 0x4D gives "TQ==", or "TQ" in the
      // URL-safe form.
      unsigned int v = bytes[i] << 16 | (i + 1 < n ? bytes[i + 1] << 8 : 0);
      *o++ = alphabet[v >> 18];
      *o++ = alphabet[(v >> 12) & 63];
      if (i + 1 < n) *o++ = alphabet[(v >> 6) & 63];
      else if (!urlSafe) *o++ = '=';
      if (!urlSafe) *o++ = '=';
    }
    *o = '\0';
    return String::adopt(out);
  }

}
