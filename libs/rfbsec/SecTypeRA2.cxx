/*
 * Carries out the client's side of an RSA key exchange as a resumable state machine and ends with
 * a pair of AES-EAX record streams. run() repeats step() until the exchange is complete or input
 * runs short, and is called again when more data arrives. The local key and the identity answer
 * arrive through gotKey() and verified(), either inside a step or between two steps. The two
 * nonces feed deriveKeys(), and the resulting streams then carry the confirmation digests.
 */
#include "libs/rfbsec/SecTypeRA2.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/RandomStream.h"
#include "lib2/crypto/Sha.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/ProtocolError.h"
#include "libs/rfb/SecTypes.h"

namespace rfbsec {

  namespace {
    plat::LogWriter vlog("SecTypeRA2");

    // Yields 16 or 32 bytes, for example 256 bits / 8 = 32; the nonces have this length too.
    int keySizeOf(int id) {
      int keyBits = rfb::secTypeKeyBits(id);
      PLAT_ASSERT(keyBits == 128 || keyBits == 256);
      return keyBits / 8;
    }
  }

  SecTypeRA2::SecTypeRA2(int id, rfb::Connection* conn, crypto::RsaPrivateKeyGetter* keyGetter,
                         rfb::SecVerifier* verifier)
    : state(readServerKey), conn(conn), in(conn->getInStream()), out(conn->getOutStream()),
      verifier(verifier), keyGetter(keyGetter), keyRequested(false), paused(false), keySize(keySizeOf(id)) {
    nonce.setWipe(true);
  }

  SecTypeRA2::~SecTypeRA2() {
    // gotKey() clears keyGetter, so cancel() goes out just for a request still unanswered.
    if (keyRequested && keyGetter) keyGetter->cancel(this);
    if (verifier) verifier->cancel(this);
  }

  bool SecTypeRA2::run() {
    try {
      while (state != complete) {
        if (!step()) return false;
        // A step that runs short is entered again from its top, so the checkpoints move only after
        // a finished step. The record stream needs its own, since confirmKeys reads through it.
        in->setCheckpoint();
        if (ais) ais->setCheckpoint();
      }
    } catch (rdr::BlockException&) {
      return false;
    }
    return true;
  }

  bool SecTypeRA2::step() {
    switch (state) {
    case readServerKey:
      if (keyGetter && !keyRequested) {
        keyRequested = true;
        keyGetter->getKey(this, true);
      }
      if (!serverPublic.readPublic(*in, false)) return false;
      vlog.info("Remote public key has %d bits", serverPublic.bits());
      if (serverPublic.bits() < 512) throw rfb::ProtocolError("illegal key length");
      // If gotKey() ran first, it wrote the public key but had no server key to encrypt a nonce
      // with, so the nonce goes out now. Otherwise gotKey() sends it when the local key arrives.
      if (clientKey.bits() > 0) {
        sendNonce();
        out->flush();
      }
      state = readServerNonce;
      return true;

    case readServerNonce: {
      // The wait for a first byte comes before the key test: a slow local key is an error only
      // once the server has sent something, as it cannot encrypt a nonce for a key it has not
      // received.
      if (in->avail() == 0 && !in->check(false, 1)) return false;
      if (clientKey.bits() == 0) throw rfb::ProtocolError("Public key not yet sent");
      plat::MBuf<unsigned char> serverNonce;
      if (!privateKey.decryptPkcs1(*in, serverNonce, keySize)) return false;
      PLAT_ASSERT(serverNonce.length() == keySize);
      privateKey.clear();
      plat::MBuf<unsigned char> noKey;
      ais.reset(new crypto::AesEaxInStream(in, noKey));
      aos.reset(new crypto::AesEaxOutStream(out, noKey));
      deriveKeys(serverNonce);
      vlog.info("using AES-%d", keySize * 8);
      // Both digests must cover the same bytes, so the wire forms are kept for confirmKeys and
      // serverKey().
      clientKey.writePublic(clientKeyBytes, false);
      serverPublic.writePublic(serverKeyBytes, false);
      plat::MBuf<unsigned char> digest;
      hash(digest, clientKeyBytes.data(), clientKeyBytes.length(), serverKeyBytes.data(),
           serverKeyBytes.length());
      aos->writeBytes(digest.data(), static_cast<size_t>(digest.length()));
      aos->flush();
      state = confirmKeys;
      return true;
    }

    case confirmKeys: {
      plat::MBuf<unsigned char> expected;
      // The server's digest has its own key first, ours the client's, so an echo of our digest
      // would not match.
      hash(expected, serverKeyBytes.data(), serverKeyBytes.length(), clientKeyBytes.data(),
           clientKeyBytes.length());
      plat::MBuf<unsigned char> scratch(expected.length(), true);
      const uint8_t* received;
      try {
        received = ais->readBytes(scratch.data(), static_cast<size_t>(scratch.length()));
      } catch (rdr::BlockException&) {
        throw;
      } catch (plat::Exception&) {
        // Keys from a nonce that did not decrypt cannot open the server's
        // record: the same fault as a digest that differs.
        throw rfb::ProtocolError("Session key mismatch");
      }
      if (!plat::constTimeEqual(expected.data(), received,
                                static_cast<size_t>(expected.length())))
        throw rfb::ProtocolError("Session key mismatch");
      // Without a verifier the server's key would go unchecked.
      if (!verifier) throw rfb::BadIdException("No identity check for the server's key");
      // Set before the call because verified() may run inside it and move the state to complete;
      // set afterwards, it would overwrite that answer.
      state = checkIdentity;
      verifier->verify(conn, this);
      // An answer given inside the call needs no pause.
      if (state == checkIdentity) {
        paused = true;
        conn->suspendMsgs(true);
      }
      return true;
    }

    case checkIdentity:
      // The verifier's answer ends the exchange.
      return false;

    case complete:
      break;
    }
    plat::fatalError(plat::AssertionFail("stateFn", __FILE__, __LINE__));
    return false;
  }

  void SecTypeRA2::verified(rfb::Connection*) {
    state = complete;
    // paused is set only when no answer came inside verify(), so messages are resumed just when
    // they were suspended.
    if (paused) {
      paused = false;
      conn->suspendMsgs(false);
    }
  }

  void SecTypeRA2::gotKey(crypto::RsaPrivateKey* key) {
    try {
      keyGetter = nullptr;
      privateKey.assign(*key);
      vlog.info("Local private key has %d bits", privateKey.bits());
      privateKey.copyPublicTo(clientKey);
      PLAT_ASSERT(out);
      clientKey.writePublic(*out, false);
      if (serverPublic.bits() > 0) sendNonce();
      out->flush();
    } catch (plat::Exception& e) {
      // The key may arrive outside run(), so an error goes to the connection first and travels on
      // only if handleException() returns true.
      if (conn->handleException(e)) throw;
    }
  }

  void SecTypeRA2::makeNonce() {
    nonce = plat::MBuf<unsigned char>(keySize, true);
    crypto::RandomStream rs;
    crypto::RandomStream::readRandom(rs, nonce.data(), static_cast<size_t>(keySize));
  }

  void SecTypeRA2::sendNonce() {
    makeNonce();
    serverPublic.encryptPkcs1(*out, static_cast<size_t>(keySize), nonce.data());
    out->flush();
  }

  void SecTypeRA2::deriveKeys(const plat::MBuf<unsigned char>& serverNonce) {
    PLAT_ASSERT(ais.get() && aos.get());
    size_t n = static_cast<size_t>(keySize);
    plat::MBuf<unsigned char> digest;
    // The order of the nonces gives each direction its own key: client nonce first for reading,
    // server nonce first for writing. For 16-byte keys the digest is SHA-1, and the first 16 of
    // its 20 bytes are used; for 32-byte keys SHA-256 fills the key exactly.
    hash(digest, nonce.data(), n, serverNonce.data(), n);
    ais->setKey(plat::MBuf<unsigned char>(digest.data(), keySize, true));
    hash(digest, serverNonce.data(), n, nonce.data(), n);
    aos->setKey(plat::MBuf<unsigned char>(digest.data(), keySize, true));
    // The nonce is used up here, so another deriveKeys() needs makeNonce() or sendNonce() before
    // it.
    nonce.clear();
  }

  void SecTypeRA2::hash(plat::MBuf<unsigned char>& out, const uint8_t* a, size_t aLen,
                        const uint8_t* b, size_t bLen) const {
    crypto::Sha sha(keySize == 16 ? 160 : 256);
    sha.update(aLen, a);
    sha.update(bLen, b);
    out = plat::MBuf<unsigned char>(sha.length(), true);
    sha.finish(out.data(), static_cast<size_t>(out.length()));
  }

  rfb::ByteRange SecTypeRA2::serverKey() const {
    return rfb::ByteRange{static_cast<size_t>(serverKeyBytes.length()), serverKeyBytes.data()};
  }

  void SecTypeRA2::saveState(rdr::OutStream& os) {
    PLAT_ASSERT(state == complete);
    ais->saveState(os);
    aos->saveState(os);
  }

  // Must read in the order saveState() wrote, incoming stream first. No handshake follows: with
  // the state complete, run() returns true at once.
  void SecTypeRA2::restoreState(rdr::InStream& saved, rdr::InStream* newIn, rdr::OutStream* newOut) {
    plat::MBuf<unsigned char> noKey;
    in = newIn;
    out = newOut;
    ais.reset(new crypto::AesEaxInStream(in, noKey));
    aos.reset(new crypto::AesEaxOutStream(out, noKey));
    ais->restoreState(saved);
    aos->restoreState(saved);
    state = complete;
  }

}
