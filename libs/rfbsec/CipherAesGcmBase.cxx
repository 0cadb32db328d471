/*
 * Puts a record stream on each direction of a connection and rekeys it when the cipher core
 * changes keys. The suite classes choose the stream kind and the key size; newOutgoing and
 * newIncoming then install a stream if the kind differs, draw material from the core and set the
 * key. The two directions change independently. Saving and restoring carry both streams, incoming
 * first, each after a byte giving its kind.
 */
#include "libs/rfbsec/CipherAesGcmBase.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/AesGcmInStream.h"
#include "lib2/crypto/AesGcmOutStream.h"
#include "lib2/crypto/HmacShaInStream.h"
#include "lib2/crypto/HmacShaOutStream.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/Connection.h"

namespace rfbsec {

  enum { inBufferSize = 18432, maxOutPayload = 8192, gcmNonceBytes = 12, hmacKeyBytes = 64,
         hmacCounterBytes = 16, hmacBits = 160 };

  CipherAesGcmBase::CipherAesGcmBase(rfb::Connection* connection)
    : conn(connection), transportIn(connection->getInStream()),
      transportOut(connection->getOutStream()), inKind_(none), outKind_(none) {}

  CipherAesGcmBase::~CipherAesGcmBase() {
    out.reset();
    in.reset();
  }

  void CipherAesGcmBase::recordDone(crypto::TaggedInStream*) {
    conn->suspendMsgs(false);
  }

  void CipherAesGcmBase::install(Kind kind, bool outgoing) {
    if (outgoing) {
      // A stream of the same kind stays in place and is only given a new key by the caller.
      if (outKind_ == kind) return;
      if (kind == aesGcm)
        out.reset(new crypto::AesGcmOutStream(transportOut, maxOutPayload));
      else
        out.reset(new crypto::HmacShaOutStream(transportOut, hmacBits, maxOutPayload));
      outKind_ = kind;
      // The reset above destroyed any earlier record stream, so the connection must be pointed at
      // the new one before it writes again.
      conn->setOutStream(out.get());
      conn->outStreamChanged();
    } else {
      if (inKind_ == kind) return;
      if (kind == aesGcm)
        in.reset(new crypto::AesGcmInStream(transportIn, inBufferSize));
      else
        in.reset(new crypto::HmacShaInStream(transportIn, hmacBits, inBufferSize));
      inKind_ = kind;
      in->setCallback(this);
      conn->setInStream(in.get());
      conn->inStreamChanged();
    }
  }

  // Keys a stream of either kind from the material: key first, then the
  // nonce or counter.
  template <class GcmStream, class HmacStream, class Stream>
  static void keyStream(Stream* stream, CipherAesGcmBase::Kind kind, int keyBytes,
                        const plat::MBuf<unsigned char>& material) {
    // With a 16-byte key, bytes 0 to 15 are the key and the nonce or counter starts at byte 16.
    plat::MBuf<unsigned char> key(material.data(), keyBytes, true);
    if (kind == CipherAesGcmBase::aesGcm)
      static_cast<GcmStream*>(stream)->setKey(key, material.data() + keyBytes);
    else
      static_cast<HmacStream*>(stream)->setKey(key, material.data() + keyBytes);
  }

  void CipherAesGcmBase::newOutgoing(Kind kind, int keyBytes, int ivBytes,
                                     rfb::CipherCore& core) {
    // This has to come before install, which may destroy the stream, and before the new key is
    // set. It also runs when the kind is none, where the current stream and key are then kept.
    if (out) out->flushRecord();
    if (kind == none) return;
    install(kind, true);
    plat::MBuf<unsigned char> material(0, true);
    material.setWipe(true);
    core.keyingMaterial(material, keyBytes + ivBytes, rfb::CipherCore::out);
    keyStream<crypto::AesGcmOutStream, crypto::HmacShaOutStream>(out.get(), kind, keyBytes,
                                                                  material);
  }

  void CipherAesGcmBase::newIncoming(Kind kind, int keyBytes, int ivBytes,
                                     rfb::CipherCore& core) {
    if (kind == none) return;
    install(kind, false);
    plat::MBuf<unsigned char> material(0, true);
    material.setWipe(true);
    // The direction selects the core's incoming material; newOutgoing asks for the other side.
    // Swapping them would key the streams differently from the peer's.
    core.keyingMaterial(material, keyBytes + ivBytes, rfb::CipherCore::in);
    keyStream<crypto::AesGcmInStream, crypto::HmacShaInStream>(in.get(), kind, keyBytes,
                                                                material);
  }

  void CipherAesGcmBase::saveStreams(rdr::OutStream& os) const {
    // Both directions must have been installed, as the saved form has no way to say that one is
    // absent.
    PLAT_ASSERT(in && out);
    os.writeU8(static_cast<uint8_t>(inKind_));
    in->saveState(os);
    os.writeU8(static_cast<uint8_t>(outKind_));
    out->saveState(os);
  }

  void CipherAesGcmBase::restoreStreams(rdr::InStream& is) {
    Kind kinds[2];
    for (int dir = 0; dir < 2; dir++) {
      int kind = is.readU8();
      // Checked before the cast: 0, which is none, and numbers above 2 have no stream that could
      // be restored.
      if (kind != aesGcm && kind != hmacSha1)
        throw plat::Exception("record layer state: bad stream kind");
      kinds[dir] = static_cast<Kind>(kind);
      // Direction 0 is incoming and 1 outgoing, matching the order in saveStreams. The stream must
      // exist in the right kind before it can read its own state.
      install(kinds[dir], dir == 1);
      if (dir == 0)
        in->restoreState(is);
      else
        out->restoreState(is);
    }
  }

  CipherAesGcm::CipherAesGcm(int suite, rfb::Connection* conn)
    : CipherAesGcmBase(conn), keyBytes(rfb::cipherSuiteKeyBits(suite) / 8) {}

  void CipherAesGcm::newOutgoingKeys(rfb::CipherCore& core) {
    newOutgoing(aesGcm, keyBytes, gcmNonceBytes, core);
  }

  void CipherAesGcm::newIncomingKeys(rfb::CipherCore& core) {
    newIncoming(aesGcm, keyBytes, gcmNonceBytes, core);
  }

  void CipherAesGcm::saveState(rdr::OutStream& os) const {
    saveStreams(os);
  }

  void CipherAesGcm::restoreState(rdr::InStream& is) {
    restoreStreams(is);
  }

  CipherAesGcmHmacSha1::CipherAesGcmHmacSha1(rfb::Connection* conn) : CipherAesGcmBase(conn) {}

  // Level 1: AES-128 key and GCM nonce; level 2: HMAC key and counter. Both
  // draw 80 bytes, the size of the larger.
  static void levelParams(int level, CipherAesGcmBase::Kind& kind, int& keyBytes) {
    // Levels other than 1 and 2 give none, for which no material is drawn and the key size is
    // unused.
    kind = level == 1 ? CipherAesGcmBase::aesGcm
           : level == 2 ? CipherAesGcmBase::hmacSha1 : CipherAesGcmBase::none;
    keyBytes = level == 1 ? 16 : hmacKeyBytes;
  }

  void CipherAesGcmHmacSha1::newOutgoingKeys(rfb::CipherCore& core) {
    Kind kind;
    int keyBytes;
    levelParams(core.outgoingLevel(), kind, keyBytes);
    // The part after the key is what remains of 80 bytes: 80 - 16 = 64 at level 1 and 80 - 64 = 16
    // at level 2.
    newOutgoing(kind, keyBytes, hmacKeyBytes + hmacCounterBytes - keyBytes, core);
  }

  void CipherAesGcmHmacSha1::newIncomingKeys(rfb::CipherCore& core) {
    Kind kind;
    int keyBytes;
    levelParams(core.incomingLevel(), kind, keyBytes);
    newIncoming(kind, keyBytes, hmacKeyBytes + hmacCounterBytes - keyBytes, core);
  }

  void CipherAesGcmHmacSha1::saveState(rdr::OutStream& os) const {
    saveStreams(os);
  }

  void CipherAesGcmHmacSha1::restoreState(rdr::InStream& is) {
    restoreStreams(is);
  }

}
