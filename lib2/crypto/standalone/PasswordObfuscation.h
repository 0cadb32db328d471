#ifndef LIB2_CRYPTO_STANDALONE_PASSWORDOBFUSCATION_H
#define LIB2_CRYPTO_STANDALONE_PASSWORDOBFUSCATION_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

namespace plat { class BinaryParameter; }

// Stored passwords (options, connection files, password files) are never
// kept in plain text: the text padded with zeros to whole 8-byte blocks
// (at least one), each block DES-encrypted under the obfuscation key, and
// the 4 bytes "UTF8" appended when the text has non-ASCII bytes.
namespace crypto {

  // The 8-byte obfuscation key. Its default is the key that existing
  // stored passwords were written with, so that they can still be read.
  extern plat::BinaryParameter passwordObfuscationKey;

  // Replaces the buffer's contents (wiped first when its wipe flag is set;
  // the flag is kept) by the stored form of the text; null leaves it empty.
  void obfuscatePassword(plat::MBuf<unsigned char>& buffer, const char* text);

  // The text of a stored form; an empty buffer gives null. The caller wipes
  // the text before releasing it. A length that is not whole blocks (after
  // an optional marker) throws "bad obfuscated password length".
  plat::String deobfuscatePassword(const plat::MBuf<unsigned char>& buffer);

}

#endif
