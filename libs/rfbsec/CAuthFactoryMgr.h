/*
 * Binds the generic factory registry to authentication methods: a manager that creates by method
 * id, and a base class through which a factory names its manager and id.
 */
#ifndef LIBS_RFBSEC_CAUTHFACTORYMGR_H
#define LIBS_RFBSEC_CAUTHFACTORYMGR_H

#include "libs/rfb/CAuthFactory.h"
#include "libs/rfbsec/FactoryMgr.h"

namespace rfbsec {

  // The session's authentication methods by id.
  class CAuthFactoryMgr : public FactoryMgr<rfb::CAuthFactory> {
  public:
    rfb::CAuth* create(int method, rfb::Connection* conn) override;
  };

  class CAuthFactory : public RegisteredFactory<rfb::CAuthFactory, CAuthFactoryMgr> {
  protected:
    // An authentication factory serves one id, so the second is 0.
    CAuthFactory(CAuthFactoryMgr* manager, int method)
      : RegisteredFactory(manager, method, 0) {}
  };

}

#endif
