#ifndef LIBS_CMISC_CMODULESECURITYNONE_H
#define LIBS_CMISC_CMODULESECURITYNONE_H

#include "libs/rfbsec/CSecTypeNone.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  // Offers security type None for as long as the session has the module.
  class CModuleSecurityNone : public vwr::CModule {
  public:
    // verifier: the session's identity check, or null to accept every server.
    CModuleSecurityNone(vwr::CSession* session, rfb::SecVerifier* verifier);

  private:
    rfbsec::CSecTypeNoneFactory factory;
  };

}

#endif
