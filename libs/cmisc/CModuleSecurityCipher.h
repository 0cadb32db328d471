#ifndef LIBS_CMISC_CMODULESECURITYCIPHER_H
#define LIBS_CMISC_CMODULESECURITYCIPHER_H

#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherRA4ne.h"
#include "libs/rfbsec/CCipherSignOnly.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  // Offers the cipher suites of its Factory for as long as the session has
  // the module: the factory registers with the session's cipher-suite
  // manager when built and leaves it when destroyed.
  template <class Factory> class CModuleSecurityCipher : public vwr::CModule {
  public:
    // services: the identity check, then the client key getter where the
    // suite needs one; both are required.
    template <class... Services>
    explicit CModuleSecurityCipher(vwr::CSession* session, Services... services)
      : vwr::CModule(session), factory(&session->cipherFactories, services...) {}

  private:
    Factory factory;
  };

  // 0x0101: the server's key and signature, no encryption.
  using CModuleSecuritySignOnly = CModuleSecurityCipher<rfbsec::CCipherSignOnlyFactory>;
  // 0x0204: encrypted until authentication, integrity only after it.
  using CModuleSecurityRA4ne = CModuleSecurityCipher<rfbsec::CCipherRA4neFactory>;
  // 0x0202 and 0x0303.
  using CModuleSecurityRA4 = CModuleSecurityCipher<rfbsec::CCipherRA4Factory>;

}

#endif
