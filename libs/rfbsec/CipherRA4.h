#ifndef LIBS_RFBSEC_CIPHERRA4_H
#define LIBS_RFBSEC_CIPHERRA4_H

#include "lib1/plat/MBuf.h"
#include "lib2/crypto/EcKey.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "lib2/crypto/RsaPrivateKeyGetter.h"

#include <memory>

namespace rdr { class InStream; }
namespace rfb { class Connection; class MsgWriter; }

namespace rfbsec {

  // The key exchange of the RA4 suites, client role: ephemeral X25519 keys
  // and both sides' RSA keys, then a nonce from each side encrypted to the
  // other's RSA key. It proceeds in whichever order the viewer's own key
  // (possibly being generated) and the server's messages arrive.
  class CipherRA4 : public crypto::RsaKeyRequestCallback {
  public:
    CipherRA4(int suite, rfb::Connection* conn, crypto::RsaPrivateKeyGetter* keySource);
    ~CipherRA4() override;
    CipherRA4(const CipherRA4&) = delete;
    CipherRA4& operator=(const CipherRA4&) = delete;

    // Makes the ephemeral key and asks for the viewer's RSA key, which may
    // arrive inside this call.
    void start(rfb::MsgWriter* writer);
    void gotKey(crypto::RsaPrivateKey* key) override;
    // One step on a message 23: false when more data must arrive.
    bool processMsg(rfb::MsgWriter* writer, rdr::InStream& is);
    bool complete() const { return !stateFn; }

    // Length of Z, Z and both nonces; the nonces and Z are wiped afterwards.
    void getSharedSecret(plat::MBuf<unsigned char>& secret);
    // Both X25519 values and both RSA keys as exchanged.
    const plat::MBuf<unsigned char>& exchangeRecord() const { return record; }
    // The server's RSA key in its fixed-width form.
    const plat::MBuf<unsigned char>& serverIdentity() const { return identity; }

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    typedef bool (CipherRA4::*State)();
    bool readServerKeys();
    bool readServerNonce();
    void sendClientNonce();
    bool meetsMinimum(int bits) const;

    State stateFn;
    int suite;
    rfb::Connection* conn;
    crypto::RsaPrivateKeyGetter* keySource;
    bool keyPending;
    rfb::MsgWriter* writer;
    rdr::InStream* is;
    crypto::RsaKey serverKey;
    crypto::RsaKey clientPublic;
    crypto::RsaPrivateKey clientKey;
    bool haveClientKey;
    bool haveServerKey;
    plat::MBuf<unsigned char> identity;
    plat::MBuf<unsigned char> serverEcRaw;
    std::unique_ptr<crypto::EcKey> ecKey;
    plat::MBuf<unsigned char> nonces;
    plat::MBuf<unsigned char> z;
    plat::MBuf<unsigned char> record;
    int nonceSize;
    int hashBits;
    int minimumBits;
  };

}

#endif
