#ifndef LIBS_RFBSEC_CCIPHERFACTORYMGR_H
#define LIBS_RFBSEC_CCIPHERFACTORYMGR_H

#include "libs/rfb/CCipherFactory.h"
#include "libs/rfbsec/FactoryMgr.h"

namespace rfbsec {

  // The session's cipher suites by id.
  class CCipherFactoryMgr : public FactoryMgr<rfb::CCipherFactory> {
  public:
    rfb::CCipher* create(int suite, rfb::Connection* conn) override;
    // Each listed suite's factory adds its parameters, once per listing.
    void addSuiteParams(rfb::Connection* conn, const rfb::IdList& suites,
                        rfb::SuiteParamList& params) override;
  };

  class CCipherFactory : public RegisteredFactory<rfb::CCipherFactory, CCipherFactoryMgr> {
  protected:
    CCipherFactory(CCipherFactoryMgr* manager, int first, int second = 0)
      : RegisteredFactory(manager, first, second) {}
  };

}

#endif
