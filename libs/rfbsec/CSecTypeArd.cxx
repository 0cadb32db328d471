/*
 * Answers a Diffie-Hellman offer with the encrypted user name and password. The base class decides
 * when each part runs: readServerData takes the group and the server's public value and generates
 * the client's key pair, and writeAnswer runs once the credentials are there. The keyLength sent
 * by the server sizes the prime, the server's value and the padded secret, so it links the two
 * steps.
 */
#include "libs/rfbsec/CSecTypeArd.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/EaxContext.h"
#include "lib2/crypto/Md5.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/ProtocolError.h"
#include "libs/rfb/SecTypes.h"

#include <algorithm>
#include <cstring>

namespace rfbsec {

  namespace {
    void readInto(rdr::InStream* is, plat::MBuf<unsigned char>& buf, size_t n) {
      buf = plat::MBuf<unsigned char>(static_cast<int>(n), true);
      // An empty buffer has no memory to copy into.
      if (n > 0) memmove(buf.data(), is->readBytes(buf.data(), n), n);
    }

    // At most 63 bytes and a NUL; the rest of the half stays zero.
    void putText(uint8_t* half, const char* text) {
      size_t n = std::min<size_t>(text ? strlen(text) : 0, 63);
      if (n) memcpy(half, text, n);
    }
  }

  CSecTypeArd::CSecTypeArd(rfb::Connection* conn, UserPasswdPrompt* prompt,
                           rfb::SecVerifier* verifier)
    : CSecTypeCheckedPrompt(rfb::secTypeArd, conn, prompt, verifier, true), keyLength(0) {}

  // The fields arrive as generator, length, prime and server value. The key pair is generated
  // last, so a read that blocks part way has not yet created one.
  void CSecTypeArd::readServerData(rdr::InStream* is) {
    int generator = is->readU16();
    keyLength = is->readU16();
    // Checked before the length sizes a buffer: 511 passes, 512 is refused.
    if (keyLength >= 512) throw rfb::ProtocolError("key length too large");
    plat::MBuf<unsigned char> prime;
    readInto(is, prime, keyLength);
    readInto(is, serverValue, keyLength);
    dh.generate(generator, prime);
  }

  void CSecTypeArd::unexpectedData() {
    throw rfb::ProtocolError("Unexpected data");
  }

  void CSecTypeArd::writeAnswer() {
    // The secret as long as the prime: DhKey drops leading zero bytes.
    plat::MBuf<unsigned char> secret, padded(static_cast<int>(keyLength), true), key;
    dh.sharedSecret(serverValue, secret);
    size_t n = static_cast<size_t>(secret.length());
    memset(padded.data(), 0, keyLength);
    // Aligns the secret to the right: with a keyLength of 128 and a secret of 126 bytes, it starts
    // at offset 2 behind two zero bytes. Hashing it unpadded would give a different key from the
    // server's.
    memcpy(padded.data() + (keyLength - n), secret.data(), n);
    crypto::Md5 md5;
    md5.update(keyLength, padded.data());
    md5.finish(key);

    // Two halves of 64 bytes, the user name at 0 and the password at 64. A name of 70 characters
    // is cut to 63, which leaves its NUL at offset 63.
    plat::MBuf<unsigned char> plain(128, true), sealed(128, true);
    memset(plain.data(), 0, 128);
    putText(plain.data(), user.get());
    putText(plain.data() + 64, passwd.get());
    forget();
    // 128 / 16 makes eight blocks, each encrypted separately under the same key.
    for (int i = 0; i < 128; i += 16)
      crypto::aesEncryptBlock(key.data(), 16, plain.data() + i, sealed.data() + i);

    rdr::OutStream* os = conn->getOutStream();
    os->writeBytes(sealed.data(), 128);
    const plat::MBuf<unsigned char>& own = dh.publicValue();
    os->writeBytes(own.data(), static_cast<size_t>(own.length()));
    os->flush();
    dh.reset();
  }

  CSecTypeArdFactory::CSecTypeArdFactory(CSecTypeFactoryMgr* manager, UserPasswdPrompt* prompt,
                                         rfb::SecVerifier* verifier)
    : CSecTypeFactory(manager, rfb::secTypeArd), prompt(prompt), verifier(verifier) {}

  std::unique_ptr<rfb::CSecType> CSecTypeArdFactory::create(int, rfb::Connection* conn) {
    return std::unique_ptr<rfb::CSecType>(new CSecTypeArd(conn, prompt, verifier));
  }

}
