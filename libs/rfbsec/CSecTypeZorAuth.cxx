/*
 * Answers a 16-byte challenge by encrypting it in place with DES under a key made from the
 * password. The base class supplies the prompt; readServerData must fill the challenge before
 * writeAnswer overwrites it with the reply.
 */
#include "libs/rfbsec/CSecTypeZorAuth.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/standalone/Des.h"
#include "libs/rfb/Connection.h"

#include <algorithm>
#include <cstring>

namespace rfbsec {

  CSecTypeZorAuth::CSecTypeZorAuth(rfb::Connection* conn, UserPasswdPrompt* prompt,
                                   rfb::SecVerifier* verifier)
    : CSecTypeCheckedPrompt(2, conn, prompt, verifier, false), challenge() {}

  CSecTypeZorAuth::~CSecTypeZorAuth() {
    plat::wipe(challenge, sizeof(challenge));
  }

  void CSecTypeZorAuth::readServerData(rdr::InStream* is) {
    // The stream may answer with its own buffer instead of copying.
    memmove(challenge, is->readBytes(challenge, sizeof(challenge)), sizeof(challenge));
  }

  void CSecTypeZorAuth::writeAnswer() {
    const char* wire = conn->toWireCharset(passwd);
    plat::MBuf<uint8_t> key(8, true);
    memset(key.data(), 0, 8);
    // At most 8 bytes are used and a shorter password is padded with zeros: 6 bytes leave two zero
    // bytes. The copy must be made before the conversion buffer is replaced below.
    memcpy(key.data(), wire, std::min<size_t>(strlen(wire), 8));
    crypto::DesKeySchedule schedule;
    crypto::desSetKey(schedule, key.data());
    key.clear();
    forget();
    // Leaves no converted copy of the password in the connection.
    conn->toWireCharset("");
    // The two 8-byte halves are encrypted independently under the same key, so equal halves give
    // equal output.
    crypto::desBlock(schedule, challenge);
    crypto::desBlock(schedule, challenge + 8);
    rdr::OutStream* os = conn->getOutStream();
    os->writeBytes(challenge, sizeof(challenge));
    os->flush();
  }

  std::unique_ptr<rfb::CSecType> CSecTypeZorAuthFactory::create(int, rfb::Connection* conn) {
    return std::unique_ptr<rfb::CSecType>(new CSecTypeZorAuth(conn, prompt, verifier));
  }

}
