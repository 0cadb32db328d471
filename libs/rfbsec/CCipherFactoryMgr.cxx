/*
 * Picks the cipher factory for a suite id, and lets the factories of the offered suites add their
 * parameters.
 */
#include "libs/rfbsec/CCipherFactoryMgr.h"

#include "libs/rfb/IdList.h"

namespace rfbsec {

  rfb::CCipher* CCipherFactoryMgr::create(int suite, rfb::Connection* conn) {
    return lookup(suite, "Cipher suite")->create(suite, conn);
  }

  void CCipherFactoryMgr::addSuiteParams(rfb::Connection* conn, const rfb::IdList& suites,
                                         rfb::SuiteParamList& params) {
    for (uint32_t suite : suites) {
      auto it = factories.find(static_cast<int>(suite));
      // A listed suite with no factory adds nothing and is not an error here.
      if (it != factories.end()) it->second->addSuiteParams(conn, suites, params);
    }
  }

}
