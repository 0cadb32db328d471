#ifndef LIBS_CMISC_CFEATURESECRETARG_H
#define LIBS_CMISC_CFEATURESECRETARG_H

#include "libs/cmisc/CFeatureSecurity.h"

namespace plat { class ConfigParameter; }

namespace cmisc {

  // A security feature whose secret may be given on the command line: the
  // word that carried it is overwritten with dots in the process's own
  // argument area, so that other users' process listings never show it.
  class CFeatureSecretArg : public CFeatureSecurity {
  public:
    CFeatureSecretArg(const char* name, vwr::CFeatureMgr* manager, plat::ConfigParameter* secret,
                      const SecurityServices& services);
    // Notes a word that names the secret; consumes nothing.
    bool handleArg(const char* const*& cursor) override;
    void argHandled(const char* const* cursor) override;

  private:
    plat::ConfigParameter* secret;
    // The word that will hold the secret once the options take it.
    const char* const* pending = nullptr;
  };

  // "SecurityTicket": types 9 and 10 while Ticket holds a value.
  class CFeatureSecurityTicket : public CFeatureSecretArg {
  public:
    explicit CFeatureSecurityTicket(vwr::CFeatureMgr* manager,
                                    const SecurityServices& services = SecurityServices());
    void createModule(vwr::CSession* session) override;
  };

  // "SecurityS3": types 3 and 4 while s3 holds a value.
  class CFeatureSecurityS3 : public CFeatureSecretArg {
  public:
    explicit CFeatureSecurityS3(vwr::CFeatureMgr* manager,
                                const SecurityServices& services = SecurityServices());
    void createModule(vwr::CSession* session) override;
  };

}

#endif
