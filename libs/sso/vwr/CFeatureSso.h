#ifndef LIBS_SSO_VWR_CFEATURESSO_H
#define LIBS_SSO_VWR_CFEATURESSO_H

#include "libs/cmisc/CFeatureSecurity.h"
#include "libs/sso/GssInitiator.h"

namespace sso {

  // "Sso": the connection option SingleSignOn and every session's
  // single-sign-on types and method 4, all over one Kerberos package
  // factory for the process.
  class CFeatureSso : public cmisc::CFeatureSecurity {
  public:
    CFeatureSso(vwr::CFeatureMgr* manager, const cmisc::SecurityServices& services);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;

  private:
    GssInitiatorFactory packages;
  };

}

#endif
