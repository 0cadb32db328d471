/*
 * Turns the text of a network into address, mask and length, and tests addresses against it. The
 * constructor parses both halves with parseAddress or counts a prefix, then clears the address
 * bits outside the mask. matches() relies on that: it masks the candidate and compares it with the
 * stored address as it is. A length of 0 is the empty mask; otherwise it is 4 or 16 and tells how
 * many bytes of both arrays count.
 */
#include "lib1/io/NetMask.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/IpInfo.h"

#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace {

  const char* badAddress = "Bad IP address/mask";

  // An unsigned decimal number of at most 255; the cursor moves past it.
  bool readOctet(const char*& p, unsigned char* out) {
    if (*p < '0' || *p > '9') return false;
    unsigned int value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      // Checked after each digit, so a long run of digits is refused before value can overflow.
      if (value > 255) return false;
    }
    *out = static_cast<unsigned char>(value);
    return true;
  }

  bool isContiguous(const unsigned char* mask, int length) {
    bool ended = false;
    for (int i = 0; i < length; i++) {
      unsigned char b = mask[i];
      if (ended && b) return false;
      if (b != 0xFF) {
        unsigned char inverted = static_cast<unsigned char>(~b);
        // Leading ones invert to a number of the form 2^n-1, which shares no bit with its
        // successor: 0xF0 gives 0x0F & 0x10 = 0, while 0xF1 gives 0x0E & 0x0F = 0x0E and is
        // refused.
        if (inverted & (inverted + 1)) return false;  // ones not all leading
        ended = true;
      }
    }
    return true;
  }

  int prefixLength(const unsigned char* mask, int length) {
    int bits = 0;
    for (int i = 0; i < length; i++)
      for (int bit = 7; bit >= 0; bit--)
        if (mask[i] & (1 << bit)) bits++;
    return bits;
  }

  plat::String numericText(const unsigned char* bytes, int length) {
    io::IpInfo info(bytes, length, 0);
    return io::unbracketHost(info.hostText());
  }

}

namespace io {

  NetMask::NetMask(const char* text) {
    if (!text || !*text) return;
    const char* slash = strchr(text, '/');
    plat::String addressText = slash ? plat::strDup(text, static_cast<int>(slash - text))
                                     : plat::String(text);
    parseAddress(addressText, address, length);

    if (!slash) {
      memset(mask, 0xFF, length);
    } else if (strpbrk(slash + 1, ".:")) {
      // A copy that is already 4 or 16, so parseAddress throws when the mask is of the other
      // family than the address.
      int maskLength = length;
      parseAddress(slash + 1, mask, maskLength);
    } else {
      const char* p = slash + 1;
      if (*p < '0' || *p > '9') throw Exception("Bad IP mask");
      int prefix = 0;
      while (*p >= '0' && *p <= '9') {
        prefix = prefix * 10 + (*p++ - '0');
        if (prefix > length * 8) throw Exception("Bad IP mask");
      }
      // For a prefix of 12, byte 0 becomes 0xFF, byte 1 is 0xFF << 4 cut to 0xF0, and the rest are
      // 0.
      for (int i = 0; i < length; i++) {
        if (prefix >= 8 * (i + 1))
          mask[i] = 0xFF;
        else if (prefix <= 8 * i)
          mask[i] = 0;
        else
          mask[i] = static_cast<unsigned char>(0xFF << (8 - (prefix - 8 * i)));
      }
    }
    for (int i = 0; i < length; i++) address[i] &= mask[i];
  }

  void NetMask::parseAddress(const char* text, unsigned char* bytes, int& len) {
    bool v6 = strchr(text, ':') != nullptr;
    if (len && len != (v6 ? 16 : 4)) throw Exception("Mismatched IP mask");

    if (v6) {
      int n = 0;
      const unsigned char* raw = nullptr;
      IpInfo info;
      try {
        info = IpInfo::parseNumeric(text, 0);
        raw = info.rawAddress(&n);
      } catch (plat::Exception&) {
        throw Exception(badAddress);
      }
      if (n != 16) throw Exception(badAddress);
      memcpy(bytes, raw, 16);
      len = 16;
      return;
    }

    unsigned char parts[4] = {};
    const char* p = text;
    for (int i = 0; i < 4 && *p; i++) {
      if (i > 0) {
        if (*p != '.') throw Exception(badAddress);
        p++;
      }
      if (!readOctet(p, &parts[i])) throw Exception(badAddress);
    }
    memcpy(bytes, parts, 4);
    len = 4;
  }

  bool NetMask::matches(const char* text) const {
    // Parsed before the empty check, so a bad text throws even when the mask would match
    // everything.
    IpInfo info = IpInfo::parseNumeric(text, 0);
    if (length == 0) return true;
    int n;
    const unsigned char* raw = info.rawAddress(&n);
    if (n != length) return false;
    for (int i = 0; i < length; i++)
      if ((raw[i] & mask[i]) != address[i]) return false;
    return true;
  }

  plat::String NetMask::toString() const {
    if (length == 0) return plat::String("");
    plat::String text = numericText(address, length);
    if (isHostMask()) return text;
    char suffix[64];
    if (isContiguous(mask, length)) {
      snprintf(suffix, sizeof(suffix), "/%d", prefixLength(mask, length));
    } else {
      plat::String maskText = numericText(mask, length);
      snprintf(suffix, sizeof(suffix), "/%s", maskText.get());
    }
    size_t total = strlen(text) + strlen(suffix) + 1;
    plat::String result = plat::String::adopt(new char[total]);
    snprintf(result.buf(), total, "%s%s", text.get(), suffix);
    return result;
  }

  bool NetMask::matchesAll() const {
    for (int i = 0; i < length; i++)
      if (mask[i]) return false;
    return true;
  }

  bool NetMask::isHostMask() const {
    // Without this the loop would find no differing byte and take the empty mask for a single
    // host.
    if (length == 0) return false;
    for (int i = 0; i < length; i++)
      if (mask[i] != 0xFF) return false;
    return true;
  }

}
