#ifndef LIBS_RFBSEC_CSECTYPES3_H
#define LIBS_RFBSEC_CSECTYPES3_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesEaxInStream.h"
#include "lib2/crypto/AesEaxOutStream.h"
#include "lib2/crypto/RsaKey.h"
#include "libs/rfb/CSecType.h"
#include "libs/rfb/SecVerifier.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"

#include <memory>

namespace rfbsec {

  // u8 id length, session id, u8 secret length, shared secret. Secret: it
  // never appears in logs, listings or connection files.
  extern plat::BinaryParameter s3;
  bool s3Configured();

  // The session id and shared secret given in advance: the server proves
  // its key and the secret, the client the secret; number 3 then goes on
  // in AES-EAX records, number 4 plain.
  class CSecTypeS3 : public rfb::CSecType, public rfb::SecVerifierCallback {
  public:
    // Throws "S3 data is invalid: %s" for a bad s3 value.
    CSecTypeS3(int id, rfb::Connection* conn, rfb::SecVerifier* verifier);
    ~CSecTypeS3() override;
    rfb::ByteRange peerIdentity() override;
    bool processMsg() override;
    void verified(rfb::Connection* conn) override;

  private:
    enum State { readServerKey, readChallenge, sendResponse, readServerResponse, checkingIdentity, final, done };
    bool step();
    void finish();

    rfb::Connection* conn;
    rdr::InStream* in;
    rdr::OutStream* out;
    rfb::SecVerifier* verifier;
    State state;
    bool paused;
    std::unique_ptr<crypto::AesEaxInStream> ais;
    std::unique_ptr<crypto::AesEaxOutStream> aos;
    crypto::RsaKey serverKey;
    rdr::MemOutStream serverKeyBytes;
    plat::MBuf<unsigned char> sessionId;
    plat::MBuf<unsigned char> secret;
    uint8_t challenge[20];
    uint8_t clientRandom[20];
  };

  // Registers 3 and 4 only when s3 holds a value as it is built.
  class CSecTypeS3Factory : public CSecTypeFactory {
  public:
    // Throws without a verifier.
    CSecTypeS3Factory(CSecTypeFactoryMgr* manager, rfb::SecVerifier* verifier);
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;

  private:
    rfb::SecVerifier* verifier;
  };

}

#endif
