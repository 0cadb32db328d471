#ifndef LIBS_RFBSEC_SECTYPERA2_H
#define LIBS_RFBSEC_SECTYPERA2_H

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesEaxInStream.h"
#include "lib2/crypto/AesEaxOutStream.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "lib2/crypto/RsaPrivateKeyGetter.h"
#include "libs/rfb/Security.h"
#include "libs/rfb/SecVerifier.h"

#include <memory>

namespace rdr { class InStream; class OutStream; }
namespace rfb { class Connection; }

namespace rfbsec {

  // The key exchange that opens every RA2-based type: public keys both
  // ways, RSA-encrypted nonces, AES keys from the nonces, key confirmation
  // inside the first records, then the identity check of the server's key.
  class SecTypeRA2 : public rfb::SecVerifierCallback, public crypto::RsaKeyRequestCallback {
  public:
    // verifier must be set: the server is never taken unchecked.
    SecTypeRA2(int id, rfb::Connection* conn, crypto::RsaPrivateKeyGetter* keyGetter,
               rfb::SecVerifier* verifier);
    ~SecTypeRA2() override;

    // Runs as far as the buffered data allows; true once complete.
    bool run();

    // Fresh key-size client nonce, and the same sent RSA-encrypted.
    void makeNonce();
    void sendNonce();
    const plat::MBuf<unsigned char>& clientNonce() const { return nonce; }
    // New record keys from the client nonce and serverNonce; the counters
    // start again at zero.
    void deriveKeys(const plat::MBuf<unsigned char>& serverNonce);

    int keyBytes() const { return keySize; }
    crypto::AesEaxInStream* recordIn() const { return ais.get(); }
    crypto::AesEaxOutStream* recordOut() const { return aos.get(); }
    // The server's public key in wire form; empty before it was serialised.
    rfb::ByteRange serverKey() const;

    // Record-stream state, so that the encrypted connection can be carried
    // on over another pair of streams.
    void saveState(rdr::OutStream& os);
    void restoreState(rdr::InStream& state, rdr::InStream* in, rdr::OutStream* out);

    void verified(rfb::Connection* conn) override;
    void gotKey(crypto::RsaPrivateKey* key) override;

  private:
    enum State { readServerKey, readServerNonce, confirmKeys, checkIdentity, complete };
    bool step();
    void hash(plat::MBuf<unsigned char>& out, const uint8_t* a, size_t aLen, const uint8_t* b,
              size_t bLen) const;

    State state;
    rfb::Connection* conn;
    rdr::InStream* in;
    rdr::OutStream* out;
    rfb::SecVerifier* verifier;
    crypto::RsaPrivateKeyGetter* keyGetter;
    bool keyRequested;
    bool paused;
    int keySize;
    crypto::RsaKey clientKey;
    crypto::RsaKey serverPublic;
    crypto::RsaPrivateKey privateKey;
    plat::MBuf<unsigned char> nonce;
    std::unique_ptr<crypto::AesEaxInStream> ais;
    std::unique_ptr<crypto::AesEaxOutStream> aos;
    mutable rdr::MemOutStream clientKeyBytes;
    mutable rdr::MemOutStream serverKeyBytes;
  };

}

#endif
