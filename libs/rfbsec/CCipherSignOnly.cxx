/*
 * Client side of a handshake in which the server proves itself with an RSA signature.
 * setHandshakeData assembles the bytes the signature must cover and has to run first, because
 * processMsg verifies against them. processMsg then reads the server's public key and the
 * signature, possibly over several calls. After success the key survives only as the encoded bytes
 * in identity, which peerIdentity returns and which also mark the exchange as finished.
 */
#include "libs/rfbsec/CCipherSignOnly.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/ProtocolError.h"
#include "libs/rfbsec/CCipherRA4.h"

#include <cstring>

namespace rfbsec {

  enum { pssHashBits = 256 };

  CCipherSignOnly::CCipherSignOnly(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier)
    : CCipher(suite, conn, verifier), keyRead(false) {
    toSign.setWipe(true);
    identity.setWipe(true);
  }

  CCipherSignOnly::~CCipherSignOnly() {}

  rfb::ByteRange CCipherSignOnly::peerIdentity() {
    return rfb::ByteRange{static_cast<size_t>(identity.length()), identity.data()};
  }

  void CCipherSignOnly::setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                                         size_t serverRandomLength, const uint8_t* serverRandom,
                                         const rfb::SuiteParamList& params,
                                         size_t transcriptLength, const uint8_t* transcript) {
    CCipher::setHandshakeData(clientRandomLength, clientRandom, serverRandomLength, serverRandom,
                              params, transcriptLength, transcript);
    // Without an I/O object the endpoint is empty, and the signed bytes then end in a zero length.
    const char* endpoint = conn->getIo() ? conn->getIo()->resolvedPeerEndpoint() : "";
    size_t endpointLength = strlen(endpoint);
    rdr::MemOutStream os(
      static_cast<int>(clientRandomLength + serverRandomLength + transcriptLength + 4 +
                       endpointLength));
    os.writeBytes(clientRandom, clientRandomLength);
    os.writeBytes(serverRandom, serverRandomLength);
    os.writeBytes(transcript, transcriptLength);
    // This length field is the 4 in the size above: a 9-character endpoint adds 4 + 9 = 13 bytes
    // after the transcript.
    os.writeU32(static_cast<uint32_t>(endpointLength));
    os.writeBytes(endpoint, endpointLength);
    os.takeBuffer(toSign);
  }

  bool CCipherSignOnly::processMsg() {
    // A filled identity means the signature has already been verified, so a further message is
    // refused.
    if (!identity.empty()) throw rfb::ProtocolError("unexpected packet");
    if (!keyRead) {
      if (!serverKey.readPublic(*is, true)) return false;
      if (serverKey.bits() == 0) throw rfb::ProtocolError("bad RSA key");
      keyRead = true;
      // The key now counts as consumed. If the signature is still incomplete, the next call skips
      // the key because keyRead is set.
      is->setCheckpoint();
    }
    if (!serverKey.readAndVerify(*is, toSign.length(), toSign.data(), pssHashBits))
      return false;
    toSign.clear();
    rdr::MemOutStream fixed(2048);
    serverKey.writePublic(fixed, false);
    fixed.takeBuffer(identity);
    // The key is encoded a second time, in the form readPublic was asked for above, as input to
    // the shared secret. Both encodings must be made before serverKey is cleared.
    rdr::MemOutStream variable(2048);
    serverKey.writePublic(variable, true);
    serverKey.clear();
    core.establishSharedSecret(0, nullptr, variable.length(), variable.data());
    keysEstablished();
    return true;
  }

  CCipherSignOnlyFactory::CCipherSignOnlyFactory(CCipherFactoryMgr* manager,
                                                 rfb::SecVerifier* verifier)
    : CCipherFactory(manager, rfb::cipherSuiteSignOnly), verifier(verifier) {}

  rfb::CCipher* CCipherSignOnlyFactory::create(int suite, rfb::Connection* conn) {
    requireVerifier(verifier);
    return new CCipherSignOnly(suite, static_cast<rfb::CConnection*>(conn), verifier);
  }

}
