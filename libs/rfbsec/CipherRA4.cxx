/*
 * Runs the client side of a key exchange that mixes an X25519 secret with a nonce from each side.
 * Two chains of events meet here: gotKey sends the local public keys once the RSA key is
 * available, and processMsg steps through the server's messages by way of stateFn. The client's
 * nonce goes out when both RSA keys are known. A null stateFn marks completion, after which
 * getSharedSecret hands over the secret once and the server's identity remains for saving.
 */
#include "libs/rfbsec/CipherRA4.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/RandomStream.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/MsgWriter.h"
#include "libs/rfb/ProtocolError.h"

namespace rfbsec {

  static plat::LogWriter vlog("CipherRA4");

  enum { msgKeyExchange = 23 };

  // The wire form of a key, into a buffer that is wiped when released.
  static void publicForm(plat::MBuf<unsigned char>& out, const crypto::RsaKey& key,
                         bool variableE) {
    rdr::MemOutStream os;
    key.writePublic(os, variableE);
    out.setWipe(true);
    os.takeBuffer(out);
  }

  CipherRA4::CipherRA4(int suite, rfb::Connection* conn, crypto::RsaPrivateKeyGetter* source)
    : stateFn(&CipherRA4::readServerKeys), suite(suite), conn(conn), keySource(source), keyPending(false),
      writer(nullptr), is(nullptr), haveClientKey(false), haveServerKey(false),
      ecKey(crypto::EcKey::create(crypto::EcKey::curve25519)),
      nonceSize(rfb::cipherSuiteEncryptionBits(suite) / 8),
      hashBits(rfb::cipherSuiteHashBits(suite)),
      minimumBits(rfb::cipherSuiteEncryptionBits(suite) > 128 ? 2048 : 1024) {
    nonces = plat::MBuf<unsigned char>(2 * nonceSize, true);
    z.setWipe(true);
    record.setWipe(true);
    identity.setWipe(true);
    serverEcRaw.setWipe(true);
  }

  CipherRA4::~CipherRA4() {
    // A request still open would otherwise call gotKey on a destroyed object.
    if (keyPending) keySource->cancel(this);
  }

  bool CipherRA4::meetsMinimum(int bits) const {
    // The size is rounded up to whole bytes first, so 2041 bits count as 2048 and pass, while 2040
    // fail.
    return (bits + 7) / 8 * 8 >= minimumBits;
  }

  void CipherRA4::start(rfb::MsgWriter* w) {
    writer = w;
    ecKey->generate();
    // Set before the request because gotKey may run inside getKey and clear it; setting it
    // afterwards would leave a finished request marked as pending.
    keyPending = true;
    keySource->getKey(this, true);
  }

  void CipherRA4::gotKey(crypto::RsaPrivateKey* key) {
    keyPending = false;
    try {
      // A null key counts as 0 bits and so fails the size check before it is dereferenced.
      int bits = key ? key->bits() : 0;
      if (!meetsMinimum(bits))
        throw plat::ExceptionFmt("RSA key size of %d bits does not meet the %d bits required for %s",
                                 bits, minimumBits, rfb::cipherSuiteName(suite));
      clientKey.assign(*key);
      key->copyPublicTo(clientPublic);
      haveClientKey = true;
      vlog.info("Local private key has %d bits", bits);
      writer->startMsg(msgKeyExchange);
      ecKey->writePublic(*writer->outStream());
      clientPublic.writePublic(*writer->outStream(), true);
      writer->endMsg(false);
      // Whichever RSA key arrives second triggers the nonce: here if the server's came first,
      // otherwise in readServerKeys. It is thus sent once, and after the public keys.
      if (haveServerKey) sendClientNonce();
    } catch (plat::Exception& e) {
      if (conn->handleException(e)) throw;
    }
  }

  bool CipherRA4::processMsg(rfb::MsgWriter* w, rdr::InStream& in) {
    PLAT_ASSERT(stateFn);
    writer = w;
    is = &in;
    return (this->*stateFn)();
  }

  bool CipherRA4::readServerKeys() {
    // A filled z shows that the X25519 value was already read. If the RSA key is still incomplete,
    // the next call resumes at the checkpoint after that value.
    if (z.empty()) {
      std::unique_ptr<crypto::EcKey> peer(crypto::EcKey::create(crypto::EcKey::curve25519));
      if (!peer->readPublic(*is, &serverEcRaw)) return false;
      ecKey->sharedSecret(z, *peer);
      z.setWipe(true);
      is->setCheckpoint();
    }
    if (!serverKey.readPublic(*is, true)) return false;
    is->setCheckpoint();
    if (!meetsMinimum(serverKey.bits())) throw rfb::ProtocolError("illegal key size");
    haveServerKey = true;
    vlog.info("Remote public key has %d bits", serverKey.bits());
    if (haveClientKey) sendClientNonce();
    stateFn = &CipherRA4::readServerNonce;
    return true;
  }

  void CipherRA4::sendClientNonce() {
    publicForm(identity, serverKey, false);
    // The order is client X25519, server X25519, client RSA, server RSA. It must be built now,
    // since the lines below drop the ephemeral key and the server's raw value, and readServerNonce
    // clears the RSA keys.
    rdr::MemOutStream os(4096);
    ecKey->writePublic(os);
    os.writeBytes(serverEcRaw.data(), serverEcRaw.length());
    clientPublic.writePublic(os, true);
    serverKey.writePublic(os, true);
    record.setWipe(true);
    os.takeBuffer(record);
    ecKey = crypto::EcKey::create(crypto::EcKey::curve25519);
    serverEcRaw.clear();
    {
      crypto::RandomStream random;
      // The client's nonce fills the first half of the buffer; readServerNonce puts the server's
      // in the second.
      crypto::RandomStream::readRandom(random, nonces.data(), nonceSize);
    }
    writer->startMsg(msgKeyExchange);
    serverKey.encryptOaep(*writer->outStream(), nonceSize, nonces.data(), hashBits);
    writer->endMsg(true);
  }

  bool CipherRA4::readServerNonce() {
    if (!is->check(false, 1)) return false;
    // The server's key has been read by this state, so having the client key also means that our
    // nonce was sent.
    if (!haveClientKey) throw rfb::ProtocolError("Public key not yet sent");
    plat::MBuf<unsigned char> nonce(0, true);
    if (!clientKey.decryptOaep(*is, nonce, hashBits)) return false;
    nonce.setWipe(true);
    serverKey.clear();
    clientPublic.clear();
    clientKey.clear();
    // Checked before the copy, which takes exactly nonceSize bytes into the second half.
    if (nonce.length() != nonceSize) throw rfb::ProtocolError("Remote nonce size incorrect");
    memcpy(nonces.data() + nonceSize, nonce.data(), nonceSize);
    stateFn = nullptr;
    return true;
  }

  void CipherRA4::getSharedSecret(plat::MBuf<unsigned char>& secret) {
    rdr::MemOutStream os(256);
    // For a 128-bit suite this gives 2 + 32 + 32 = 66 bytes: the length, Z, then the client's and
    // the server's 16-byte nonces. A second call would find Z and the nonces gone.
    os.writeU16(static_cast<uint16_t>(z.length()));
    os.writeBytes(z.data(), z.length());
    os.writeBytes(nonces.data(), nonces.length());
    secret.setWipe(true);
    os.takeBuffer(secret);
    nonces.clear();
    z.clear();
  }

  void CipherRA4::saveState(rdr::OutStream& os) const {
    // Only a finished exchange can be saved, because the form holds the server's identity and no
    // intermediate state.
    PLAT_ASSERT(!stateFn);
    os.writeU16(static_cast<uint16_t>(identity.length()));
    os.writeBytes(identity.data(), identity.length());
  }

  void CipherRA4::restoreState(rdr::InStream& in) {
    int length = in.readU16();
    plat::MBuf<unsigned char> id(length, true);
    for (int i = 0; i < length; i++) id[i] = in.readU8();
    identity = std::move(id);
    // The restored object reports itself complete, but its exchange record is not brought back.
    stateFn = nullptr;
  }

}
