/*
 * A variant of the RA4 cipher that encrypts at first and drops encryption later. It swaps in
 * another record layer, moves its outgoing side to level 2 after authentication, and checks the
 * level changes asked of it.
 */
#include "libs/rfbsec/CCipherRA4ne.h"

#include "libs/rfb/CConnection.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/ProtocolError.h"

namespace rfbsec {

  CCipherRA4ne::CCipherRA4ne(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier,
                             crypto::RsaPrivateKeyGetter* keySource)
    : CCipherRA4(suite, conn, verifier, keySource, new CipherAesGcmHmacSha1(conn)) {}

  void CCipherRA4ne::authenticated() {
    PLAT_ASSERT(conn->state() >= rfb::CConnection::stateInitExts);
    // From here outgoingProtected no longer counts this cipher, so credentials have to be sent
    // earlier.
    core.changeOutgoingLevel(2);
  }

  // Only checks the request and changes nothing itself. Level 1 is accepted in any state, level 2
  // only from stateInitExts to stateNormal inclusive, and other levels throw.
  void CCipherRA4ne::setLevel(int level) {
    if (level == 1) return;
    if (level != 2) throw rfb::ProtocolError("invalid level");
    int state = conn->state();
    if (state < rfb::CConnection::stateInitExts || state > rfb::CConnection::stateNormal)
      throw rfb::ProtocolError("cannot drop encryption yet");
  }

  CCipherRA4neFactory::CCipherRA4neFactory(CCipherFactoryMgr* manager,
                                           rfb::SecVerifier* verifier,
                                           crypto::RsaPrivateKeyGetter* keySource)
    : CCipherRA4FactoryBase(manager, rfb::cipherSuiteRA4ne_128, 0, verifier, keySource) {}

  rfb::CCipher* CCipherRA4neFactory::create(int suite, rfb::Connection* conn) {
    requireVerifier(verifier);
    return new CCipherRA4ne(suite, static_cast<rfb::CConnection*>(conn), verifier, keySource);
  }

}
