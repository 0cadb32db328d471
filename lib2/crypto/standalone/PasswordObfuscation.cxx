/*
 * Converts a password to and from its stored form by encrypting or decrypting each 8-byte block on
 * its own with DES. Both directions fetch the key from the parameter on each call through
 * makeSchedule(), so a text stored under one key is readable only while that key is set. A null
 * text and an empty one stay distinct: null becomes an empty buffer, an empty text one full block.
 */
#include "lib2/crypto/standalone/PasswordObfuscation.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib2/crypto/standalone/Des.h"

#include <climits>
#include <cstring>

static plat::LogWriter vlog("PasswordObfuscation");

namespace {

  const unsigned char defaultKey[8] = {0x17, 0x52, 0x6B, 0x06, 0x23, 0x4E, 0x58, 0x07};
  const char utf8Marker[4] = {'U', 'T', 'F', '8'};

  void makeSchedule(crypto::DesKeySchedule& schedule, bool decrypt) {
    plat::MBuf<unsigned char> key;
    key.setWipe(true);
    crypto::passwordObfuscationKey.getData(key);
    // The key setup takes exactly 8 bytes, so a configured key of another length has to stop here.
    if (key.length() != 8) throw plat::Exception("bad password obfuscation key length");
    if (decrypt)
      crypto::desDecryptKey(schedule, key.data());
    else
      crypto::desEncryptKey(schedule, key.data());
  }

}

namespace crypto {

  plat::BinaryParameter passwordObfuscationKey(
    "_PasswordObfuscationKey",
    "The 8-byte DES key under which stored passwords are obfuscated, as hex",
    sizeof(defaultKey), defaultKey, nullptr, true, true);

  void obfuscatePassword(plat::MBuf<unsigned char>& buffer, const char* text) {
    buffer.clear();
    if (!text) return;

    DesKeySchedule schedule;
    makeSchedule(schedule, false);

    size_t n = strlen(text);
    if (n > static_cast<size_t>(INT_MAX) - 16) throw plat::Exception("password too long");
    // Rounds up to whole blocks: 0 and 5 give 8, 8 stays 8 without any padding zero, 9 gives 16.
    size_t m = n == 0 ? 8 : (n + 7) / 8 * 8;
    bool nonAscii = false;
    for (size_t i = 0; i < n; i++)
      if (static_cast<unsigned char>(text[i]) & 0x80) nonAscii = true;

    size_t total = m + (nonAscii ? sizeof(utf8Marker) : 0);
    buffer.assign(nullptr, 0, static_cast<int>(total));
    unsigned char* p = buffer.data();
    memset(p, 0, total);
    memcpy(p, text, n);
    for (size_t i = 0; i < m; i += 8) desBlock(schedule, p + i);
    if (nonAscii) memcpy(p + m, utf8Marker, sizeof(utf8Marker));
  }

  plat::String deobfuscatePassword(const plat::MBuf<unsigned char>& buffer) {
    if (buffer.empty()) return plat::String();

    // The marker only tells how the text was encoded; it is left in the
    // caller's buffer so that the stored form stays as it was written.
    size_t length = static_cast<size_t>(buffer.length());
    const unsigned char* p = buffer.data();
    if (length % 8 == 4 && memcmp(p + length - 4, utf8Marker, 4) == 0) length -= 4;
    if (length % 8 != 0) throw plat::Exception("bad obfuscated password length");

    DesKeySchedule schedule;
    makeSchedule(schedule, true);

    plat::MBuf<char> plain(static_cast<int>(length + 1), true);
    for (size_t i = 0; i < length; i += 8)
      desBlock(schedule, p + i, reinterpret_cast<unsigned char*>(plain.data() + i));
    // A text that fills its last block has no padding zero to end it.
    plain[length] = 0;
    // An exact copy up to the padding; the whole decrypted block is wiped.
    return plat::strDup(plain.data());
  }

}
