/*
 * Ties one cipher suite to the client's protocol object. Questions about key size and names are
 * answered from the suite id, while the handshake data and keys live in the embedded core.
 */
#include "libs/rfb/CCipher.h"

#include "libs/rfb/CConnection.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/CProto.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/ProtocolError.h"

namespace rfb {

  // The stream is fetched once, here, and stays null if the connection has no protocol object yet.
  CCipher::CCipher(int suite, CConnection* connection, SecVerifier* secVerifier)
    : CSecurity(suite), conn(connection), core(suite, false, this), verifier(secVerifier),
      is(connection && connection->proto() ? connection->proto()->inStream() : nullptr) {}

  CCipher::~CCipher() {}

  bool CCipher::isEncrypted() {
    return cipherSuiteKeyBits(id()) > 0;
  }

  int CCipher::keyBits() {
    return cipherSuiteKeyBits(id());
  }

  const char* CCipher::name() {
    return cipherSuiteName(id());
  }

  const char* CCipher::encryptionText() {
    return cipherSuiteEncryptionText(id());
  }

  void CCipher::setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                                 size_t serverRandomLength, const uint8_t* serverRandom,
                                 const SuiteParamList&, size_t transcriptLength,
                                 const uint8_t* transcript) {
    core.setHandshake(clientRandomLength, clientRandom, serverRandomLength, serverRandom,
                      transcriptLength, transcript);
  }

  // Only checks: a level other than the core's current incoming one throws, and no key changes.
  void CCipher::setLevel(int level) {
    if (level != core.incomingLevel()) throw ProtocolError("level not defined");
  }

  CProto* CCipher::proto() {
    return conn->proto();
  }

  MsgWriter* CCipher::msgWriter() {
    return proto()->writer();
  }

  // The order matters: the core sends its new keys before cipherReady lets the protocol go on.
  void CCipher::keysEstablished() {
    core.sendNewKeys(nullptr);
    proto()->cipherReady();
  }

}
