/*
 * Drives the RA2 handshake as a chain of member functions, with state pointing at the next one and
 * null meaning finished. The key exchange puts record streams in place of the connection's plain
 * ones, and the subclass's channelReady then runs over them. Some type numbers go on to swap new
 * nonces and derive fresh keys. At the end, finish either keeps the record streams or restores the
 * plain ones.
 */
#include "libs/rfbsec/CSecTypeRA2Base.h"

#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/ProtocolError.h"
#include "libs/rfb/SecTypes.h"

#include <cstring>

namespace rfbsec {

  namespace {
    bool rekeys(int id) {
      return rfb::IdList(rfb::secTypeGroup("RA2r")).contains(static_cast<uint32_t>(id)) ||
             rfb::IdList(rfb::secTypeGroup("SSOr")).contains(static_cast<uint32_t>(id));
    }
  }

  CSecTypeRA2Base::CSecTypeRA2Base(int id, rfb::Connection* conn,
                                   crypto::RsaPrivateKeyGetter* keyGetter,
                                   rfb::SecVerifier* verifier)
    : CSecType(id), conn(conn), ra2(id, conn, keyGetter, verifier),
      state(&CSecTypeRA2Base::keyExchange), in(conn->getInStream()), out(conn->getOutStream()),
      plainIn(nullptr), plainOut(nullptr) {}

  bool CSecTypeRA2Base::processMsg() {
    // A completed step leads straight into the next without waiting for another call. Once state
    // is null, further calls return true at once.
    while (state && step()) {
    }
    return !state;
  }

  bool CSecTypeRA2Base::step() {
    if (!state) plat::fatalError(plat::AssertionFail("stateFn", __FILE__, __LINE__));
    // A state may switch the streams; the checkpoint belongs to the one it
    // read from.
    rdr::InStream* reading = in;
    try {
      // Both false and a BlockException leave state as it was, so the same function runs again
      // from its start on the next call.
      if (!(this->*state)()) return false;
    } catch (rdr::BlockException&) {
      return false;
    }
    reading->setCheckpoint();
    return true;
  }

  bool CSecTypeRA2Base::keyExchange() {
    if (!ra2.run()) return false;
    // The plain streams are remembered here because finish needs them for the unencrypted types.
    plainIn = in;
    in = ra2.recordIn();
    out = ra2.recordOut();
    conn->setInStream(in);
    plainOut = conn->getOutStream();
    conn->inStreamChanged();
    conn->setOutStream(out);
    conn->outStreamChanged();
    state = &CSecTypeRA2Base::inChannel;
    return true;
  }

  bool CSecTypeRA2Base::inChannel() {
    if (!channelReady()) return false;
    // Only numbers in the RA2r and SSOr groups exchange new nonces; the others go directly to
    // finish.
    state = rekeys(id()) ? &CSecTypeRA2Base::sendNewNonce : &CSecTypeRA2Base::finish;
    return true;
  }

  // The nonce travels under the current keys, since deriveKeys runs only after the server's nonce
  // has arrived.
  bool CSecTypeRA2Base::sendNewNonce() {
    ra2.makeNonce();
    const plat::MBuf<unsigned char>& nonce = ra2.clientNonce();
    out->writeBytes(nonce.data(), static_cast<size_t>(nonce.length()));
    out->flush();
    state = &CSecTypeRA2Base::readNewNonce;
    return true;
  }

  bool CSecTypeRA2Base::readNewNonce() {
    // The server's nonce is exactly keyBytes long, with no length field before it.
    size_t n = static_cast<size_t>(ra2.keyBytes());
    plat::MBuf<unsigned char> serverNonce(ra2.keyBytes(), true);
    memmove(serverNonce.data(), in->readBytes(serverNonce.data(), n), n);
    // The new keys hold from the next record on: the rest of this one
    // would have to be read under keys the server no longer uses.
    if (in->avail() > 0) throw rfb::ProtocolError("data after the new nonce in its record");
    ra2.deriveKeys(serverNonce);
    state = &CSecTypeRA2Base::finish;
    return true;
  }

  bool CSecTypeRA2Base::finish() {
    // Encrypted types skip this and keep the record streams for the session. The connection is
    // told about each switch, as it was in keyExchange.
    if (!isEncrypted()) {
      conn->setInStream(plainIn);
      in = plainIn;
      conn->inStreamChanged();
      conn->setOutStream(plainOut);
      out = plainOut;
      conn->outStreamChanged();
    }
    state = nullptr;
    return true;
  }

}
