/*
 * Runs the RA4 key exchange for a client cipher and turns its result into record keys. Handshake
 * data starts the exchange, processMsg feeds it until it is complete and then gives the shared
 * secret to the core, and newKeys and applyKeys later load the core's keys into the record layer,
 * one direction each.
 */
#include "libs/rfbsec/CCipherRA4.h"

#include "libs/rfb/CConnection.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/SecVerifier.h"

namespace rfbsec {

  CCipherRA4::CCipherRA4(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier,
                         crypto::RsaPrivateKeyGetter* keySource)
    : CCipherRA4(suite, conn, verifier, keySource, new CipherAesGcm(suite, conn)) {}

  // Takes ownership of recordLayer; this is how CCipherRA4ne puts in its own layer and keeps the
  // rest.
  CCipherRA4::CCipherRA4(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier,
                         crypto::RsaPrivateKeyGetter* keySource, CipherAesGcmBase* recordLayer)
    : CCipher(suite, conn, verifier), exchange(suite, conn, keySource), layer(recordLayer) {}

  CCipherRA4::~CCipherRA4() {}

  rfb::ByteRange CCipherRA4::peerIdentity() {
    const plat::MBuf<unsigned char>& id = exchange.serverIdentity();
    return rfb::ByteRange{static_cast<size_t>(id.length()), id.data()};
  }

  void CCipherRA4::setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                                    size_t serverRandomLength, const uint8_t* serverRandom,
                                    const rfb::SuiteParamList& params, size_t transcriptLength,
                                    const uint8_t* transcript) {
    CCipher::setHandshakeData(clientRandomLength, clientRandom, serverRandomLength, serverRandom,
                              params, transcriptLength, transcript);
    // The exchange writes through the connection from here on, so the base class is given the
    // handshake data first.
    exchange.start(msgWriter());
  }

  bool CCipherRA4::processMsg() {
    if (!exchange.processMsg(msgWriter(), *is)) return false;
    // True with the exchange still open means this message was handled and another is expected.
    if (!exchange.complete()) return true;
    plat::MBuf<unsigned char> secret(0, true);
    // Set before the secret is written, so that the buffer holding it is already marked for
    // wiping.
    secret.setWipe(true);
    exchange.getSharedSecret(secret);
    const plat::MBuf<unsigned char>& record = exchange.exchangeRecord();
    core.establishSharedSecret(secret.length(), secret.data(), record.length(), record.data());
    // Announced only once the core has the secret, because newKeys and applyKeys draw on the core.
    keysEstablished();
    return true;
  }

  // Outgoing and incoming keys change in separate calls, so each direction can switch at its own
  // point in the message stream.
  void CCipherRA4::newKeys() {
    layer->newOutgoingKeys(core);
  }

  void CCipherRA4::applyKeys() {
    layer->newIncomingKeys(core);
  }

  void requireVerifier(rfb::SecVerifier* verifier) {
    if (!verifier) throw rfb::BadIdException("The server's identity cannot be checked");
  }

  CCipherRA4Factory::CCipherRA4Factory(CCipherFactoryMgr* manager, rfb::SecVerifier* verifier,
                                       crypto::RsaPrivateKeyGetter* keySource)
    : CCipherRA4FactoryBase(manager, rfb::cipherSuiteRA4_128, rfb::cipherSuiteRA4_256, verifier,
                            keySource) {}

  rfb::CCipher* CCipherRA4Factory::create(int suite, rfb::Connection* conn) {
    // Checked before the cipher is built, so no key exchange can start without a verifier.
    requireVerifier(verifier);
    return new CCipherRA4(suite, static_cast<rfb::CConnection*>(conn), verifier, keySource);
  }

}
