#ifndef LIBS_CMISC_CMODULESECURITY_H
#define LIBS_CMISC_CMODULESECURITY_H

#include "libs/rfbsec/CSecTypeArd.h"
#include "libs/rfbsec/CSecTypeRA2.h"
#include "libs/rfbsec/CSecTypeS3.h"
#include "libs/rfbsec/CSecTypeTicket.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

#include <utility>

namespace cmisc {

  // Offers the types of one security-type factory for as long as the
  // session has the module: the factory registers itself with the
  // session's manager and leaves it when the module goes.
  template <class Factory> class CModuleSecurityType : public vwr::CModule {
  public:
    template <class... Services>
    explicit CModuleSecurityType(vwr::CSession* session, Services... services)
      : vwr::CModule(session), factory(&session->secTypeFactories, services...) {}

  private:
    Factory factory;
  };

  typedef CModuleSecurityType<rfbsec::CSecTypeArdFactory> CModuleSecurityArd;
  typedef CModuleSecurityType<rfbsec::CSecTypeRA2Factory> CModuleSecurityRA2;
  typedef CModuleSecurityType<rfbsec::CSecTypeTicketFactory> CModuleSecurityTicket;
  typedef CModuleSecurityType<rfbsec::CSecTypeS3Factory> CModuleSecurityS3;

}

#endif
