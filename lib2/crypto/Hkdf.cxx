/*
 * Derives output of a chosen length from input key material in two HMAC passes. The first
 * condenses salt and input into prk; the second, keyed with prk, chains blocks of n bytes until
 * length is reached. A length of 0 gives an empty output.
 */
#include "lib2/crypto/Hkdf.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/MBuf.h"
#include "lib2/crypto/HmacSha.h"

#include <cstring>

namespace crypto {

  void hkdf(plat::MBuf<unsigned char>& output, int digestBits, size_t length,
            size_t saltLength, const void* salt, size_t inputLength, const void* input,
            size_t infoLength, const void* info) {
    size_t n = static_cast<size_t>(digestBits / 8);
    // The block counter is one byte.
    PLAT_ASSERT(length <= 255 * n && infoLength < 0x10000);

    plat::MBuf<unsigned char> prk(static_cast<int>(n), true);
    // A null salt leaves HmacSha with its default pads, which equal those of a key of zeros.
    HmacSha extract(digestBits, saltLength, salt);
    extract.update(inputLength, input);
    extract.finish(prk.data(), n);

    // Previous block, info, counter byte: block 1 leaves out the first part.
    plat::MBuf<unsigned char> work(static_cast<int>(n + infoLength + 1), true);
    if (infoLength) memcpy(work.data() + n, info, infoLength);
    unsigned char* counter = work.data() + n + infoLength;

    output.clear();
    output.setWipe(true);
    output.assign(nullptr, 0, static_cast<int>(length));
    HmacSha expand(digestBits, n, prk.data());
    plat::MBuf<unsigned char> block(static_cast<int>(n), true);
    for (size_t done = 0, i = 1; done < length; i++) {
      *counter = static_cast<unsigned char>(i);
      if (i == 1) expand.update(infoLength + 1, work.data() + n);
      else expand.update(work.length(), work.data());
      expand.finish(block.data(), n);
      // finish() uses up the hash state; reset() prepares the next block under the same key.
      expand.reset();
      memcpy(work.data(), block.data(), n);
      // The last block may be cut: with n = 32 and length 42, the takes are 32 and 10.
      size_t take = length - done < n ? length - done : n;
      memcpy(output.data() + done, block.data(), take);
      done += take;
    }
  }

}
