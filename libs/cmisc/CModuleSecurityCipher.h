#ifndef LIBS_CMISC_CMODULESECURITYCIPHER_H
#define LIBS_CMISC_CMODULESECURITYCIPHER_H

#include "libs/cmisc/CModuleSecurity.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherRA4ne.h"
#include "libs/rfbsec/CCipherSignOnly.h"

namespace cmisc {

  // services: the identity check, then the client key getter where the
  // suite needs one; both are required.
  template <class Factory>
  using CModuleSecurityCipher = CModuleSecurityFactory<Factory, &vwr::CSession::cipherFactories>;

  // 0x0101: the server's key and signature, no encryption.
  using CModuleSecuritySignOnly = CModuleSecurityCipher<rfbsec::CCipherSignOnlyFactory>;
  // 0x0204: encrypted until authentication, integrity only after it.
  using CModuleSecurityRA4ne = CModuleSecurityCipher<rfbsec::CCipherRA4neFactory>;
  // 0x0202 and 0x0303.
  using CModuleSecurityRA4 = CModuleSecurityCipher<rfbsec::CCipherRA4Factory>;

}

#endif
