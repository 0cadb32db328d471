/*
 * Authenticates both sides with a session id and shared secret configured in advance. The client
 * reads the server's RSA key and challenge, and sends its id, fresh random bytes and a proof of
 * the secret, encrypted to that key. It then checks the server's own proof, has the verifier judge
 * the key, and reports the verdict in one byte. processMsg steps through these states and can stop
 * at each wait, while verified moves it past the identity check. For the encrypted type, finish
 * then places AES-EAX streams over the plain ones.
 */
#include "libs/rfbsec/CSecTypeS3.h"

#include "lib1/plat/String.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/RandomStream.h"
#include "lib2/crypto/Sha.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/SecTypes.h"
#include "libs/rfbsec/Messages.h"

#include <cstring>

namespace rfbsec {

  namespace {
    // Objects in one source file are initialised in the order they are defined, so initMessages
    // has run before s3 below is built with its text key.
    const bool messages = (initMessages(), true);

    // SHA-1 over the parts in order.
    void sha1(uint8_t digest[20], std::initializer_list<std::pair<const void*, size_t>> parts) {
      crypto::Sha sha(160);
      for (const auto& p : parts) sha.update(p.second, p.first);
      sha.finish(digest, 20);
    }

    // A single length byte precedes the data, so a field holds at most 255 bytes; a length of 0
    // gives an empty field.
    plat::MBuf<unsigned char> readField(rdr::InStream& is) {
      size_t length = is.readU8();
      plat::MBuf<unsigned char> field(static_cast<int>(length), true);
      if (length) memmove(field.data(), is.readBytes(field.data(), length), length);
      return field;
    }
  }

  plat::BinaryParameter s3("s3", plat::TextKey("rfbsec_param_csecuritys3"), 0, nullptr, nullptr,
                           true, true);

  bool s3Configured() { return s3.length() != 0; }

  CSecTypeS3::CSecTypeS3(int id, rfb::Connection* conn, rfb::SecVerifier* verifier)
    : CSecType(id), conn(conn), in(conn->getInStream()), out(conn->getOutStream()),
      verifier(verifier), state(readServerKey), paused(false), challenge(), clientRandom() {
    plat::MBuf<unsigned char> value;
    s3.getData(value);
    // This buffer holds the shared secret too, so it is marked for wiping.
    value.setWipe(true);
    try {
      rdr::MemInStream is(value.data(), static_cast<size_t>(value.length()));
      sessionId = readField(is);
      secret = readField(is);
      // The two fields must fill the value exactly: a 2-byte id and a 3-byte secret take 1 + 2 + 1
      // + 3 = 7 bytes, and an eighth is an error.
      if (is.avail() > 0) throw plat::Exception("extra data");
    } catch (plat::Exception& e) {
      throw plat::ExceptionFmt("S3 data is invalid: %s", e.message);
    }
  }

  CSecTypeS3::~CSecTypeS3() {
    // Withdraws the pending check, so the verifier does not call back into a destroyed object.
    if (verifier) verifier->cancel(this);
    plat::wipe(challenge, sizeof(challenge));
    plat::wipe(clientRandom, sizeof(clientRandom));
  }

  rfb::ByteRange CSecTypeS3::peerIdentity() {
    return rfb::ByteRange{static_cast<size_t>(serverKeyBytes.length()), serverKeyBytes.data()};
  }

  bool CSecTypeS3::processMsg() {
    try {
      while (state != done) {
        // A step that returns false or blocks leaves state unchanged and is tried again on the
        // next call. The checkpoint is set only after a completed step.
        if (!step()) return false;
        in->setCheckpoint();
      }
    } catch (rdr::BlockException&) {
      return false;
    }
    return true;
  }

  bool CSecTypeS3::step() {
    switch (state) {
    case readServerKey:
      if (!serverKey.readPublic(*in, false)) return false;
      serverKeyBytes.clear();
      // peerIdentity returns this encoding, so the verifier can obtain the key once this step is
      // done.
      serverKey.writePublic(serverKeyBytes, false);
      state = readChallenge;
      return true;

    case readChallenge:
      memmove(challenge, in->readBytes(challenge, sizeof(challenge)), sizeof(challenge));
      state = sendResponse;
      return true;

    case sendResponse: {
      {
        crypto::RandomStream rs;
        crypto::RandomStream::readRandom(rs, clientRandom, sizeof(clientRandom));
      }
      size_t idLength = static_cast<size_t>(sessionId.length());
      // One length byte, the id, 20 random bytes and a 20-byte SHA-1 digest: a 10-byte id makes 1
      // + 10 + 40 = 51 bytes.
      plat::MBuf<unsigned char> plain(static_cast<int>(1 + idLength + 40), true);
      plain[0] = static_cast<unsigned char>(idLength);
      if (idLength) memcpy(plain.data() + 1, sessionId.data(), idLength);
      memcpy(plain.data() + 1 + idLength, clientRandom, 20);
      // The digest goes directly behind the random bytes. It covers the server's challenge, so an
      // answer recorded from another session does not fit.
      sha1(plain.data() + 1 + idLength + 20,
           {{challenge, 20}, {secret.data(), static_cast<size_t>(secret.length())}});
      serverKey.encryptPkcs1(*out, static_cast<size_t>(plain.length()), plain.data());
      out->flush();
      state = readServerResponse;
      return true;
    }

    case readServerResponse: {
      // A first byte other than 0 means the server has refused, and the digest is then not read.
      if (in->readU8() != 0) throw plat::Exception("Session refused by server");
      uint8_t scratch[20], expected[20];
      const uint8_t* received = in->readBytes(scratch, sizeof(scratch));
      // The server's proof mirrors the client's, with clientRandom in place of the challenge.
      // Those bytes were sent only under the server's public key, so a correct digest shows that
      // it holds the private key as well as the secret.
      sha1(expected, {{clientRandom, 20}, {secret.data(), static_cast<size_t>(secret.length())}});
      // Compared in constant time, so the duration does not reveal how many leading bytes matched.
      bool good = plat::constTimeEqual(expected, received, sizeof(expected));
      plat::wipe(expected, sizeof(expected));
      if (!good) throw plat::Exception("Bad server response to S3 challenge");
      // Set before verify, because verified may run inside that call and move the state on to
      // final.
      state = checkingIdentity;
      try {
        // The server's key is never taken unchecked.
        if (!verifier) throw rfb::BadIdException("No identity check for the server's key");
        verifier->verify(conn, this);
      } catch (plat::Exception&) {
        // Tells the server that its identity was rejected before the exception ends the login;
        // finish sends 0 in the same place for acceptance.
        out->writeU8(1);
        out->flush();
        throw;
      }
      // If the verdict came during verify, the state is already final and nothing is suspended.
      // The paused flag lets verified resume only what was suspended here.
      if (state == checkingIdentity) {
        paused = true;
        conn->suspendMsgs(true);
      }
      return true;
    }

    case checkingIdentity:
      // The server has to stay silent until it receives the verdict byte, so input at this point
      // is an error.
      if (in->avail() > 0 || in->check(false, 1))
        throw plat::Exception("unexpected data during auth");
      return false;

    case final:
      finish();
      state = done;
      return true;

    case done:
      break;
    }
    // Reached only in the done state, which processMsg's loop never passes to step.
    plat::fatalError(plat::AssertionFail("stateFn", __FILE__, __LINE__));
  }

  void CSecTypeS3::verified(rfb::Connection*) {
    state = final;
    if (paused) {
      paused = false;
      conn->suspendMsgs(false);
    }
  }

  void CSecTypeS3::finish() {
    // The verdict goes out on the plain stream, before the record streams are put in place.
    out->writeU8(0);
    out->flush();
    if (!isEncrypted()) return;
    in->setCheckpoint();
    size_t n = static_cast<size_t>(secret.length());
    uint8_t inKey[20], outKey[20];
    // The two directions use the same parts with challenge and clientRandom exchanged, which gives
    // each its own key. Of each 20-byte digest, the first 16 bytes become the AES-128 key.
    sha1(inKey, {{challenge, 20}, {secret.data(), n}, {clientRandom, 20}});
    sha1(outKey, {{clientRandom, 20}, {secret.data(), n}, {challenge, 20}});
    ais.reset(new crypto::AesEaxInStream(in, plat::MBuf<unsigned char>(inKey, 16, true)));
    aos.reset(new crypto::AesEaxOutStream(out, plat::MBuf<unsigned char>(outKey, 16, true)));
    plat::wipe(inKey, sizeof(inKey));
    plat::wipe(outKey, sizeof(outKey));
    conn->setInStream(ais.get());
    conn->inStreamChanged();
    conn->setOutStream(aos.get());
    conn->outStreamChanged();
  }

  // With s3 unset, both numbers passed to the base are 0, so the choice depends on s3 having its
  // value before this constructor runs.
  CSecTypeS3Factory::CSecTypeS3Factory(CSecTypeFactoryMgr* manager, rfb::SecVerifier* verifier)
    : CSecTypeFactory(manager, s3Configured() ? rfb::secTypeS3 : 0,
                      s3Configured() ? rfb::secTypeS3ne : 0),
      verifier(verifier) {
    if (!verifier) throw rfb::BadIdException("S3 needs an identity check for the server");
  }

  std::unique_ptr<rfb::CSecType> CSecTypeS3Factory::create(int type, rfb::Connection* conn) {
    return std::unique_ptr<rfb::CSecType>(new CSecTypeS3(type, conn, verifier));
  }

}
