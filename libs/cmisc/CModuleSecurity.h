#ifndef LIBS_CMISC_CMODULESECURITY_H
#define LIBS_CMISC_CMODULESECURITY_H

#include "libs/rfbsec/CSecTypeArd.h"
#include "libs/rfbsec/CSecTypeRA2.h"
#include "libs/rfbsec/CSecTypeS3.h"
#include "libs/rfbsec/CSecTypeTicket.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  // Offers what one factory makes (security types or cipher suites) for as
  // long as the session has the module: the factory registers itself with
  // the session's registry and leaves it when the module goes.
  template <class Factory, auto registry> class CModuleSecurityFactory : public vwr::CModule {
  public:
    template <class... Services>
    explicit CModuleSecurityFactory(vwr::CSession* session, Services... services)
      : vwr::CModule(session), factory(&(session->*registry), services...) {}

  private:
    Factory factory;
  };

  template <class Factory>
  using CModuleSecurityType = CModuleSecurityFactory<Factory, &vwr::CSession::secTypeFactories>;

  typedef CModuleSecurityType<rfbsec::CSecTypeArdFactory> CModuleSecurityArd;
  typedef CModuleSecurityType<rfbsec::CSecTypeRA2Factory> CModuleSecurityRA2;
  typedef CModuleSecurityType<rfbsec::CSecTypeTicketFactory> CModuleSecurityTicket;
  typedef CModuleSecurityType<rfbsec::CSecTypeS3Factory> CModuleSecurityS3;

}

#endif
