#ifndef LIBS_CMISC_CFEATURESECRETARG_H
#define LIBS_CMISC_CFEATURESECRETARG_H

#include "libs/vwr/CFeature.h"

namespace plat { class ConfigParameter; }

namespace cmisc {

  // A security feature whose secret may be given on the command line: the
  // word that carried it is overwritten with dots in the process's own
  // argument area, so that other users' process listings never show it.
  class CFeatureSecretArg : public vwr::CFeature {
  public:
    CFeatureSecretArg(const char* name, vwr::CFeatureMgr* manager, plat::ConfigParameter* secret);
    // Notes a word that names the secret; consumes nothing.
    bool handleArg(const char* const*& cursor) override;
    void argHandled(const char* const* cursor) override;

  private:
    plat::ConfigParameter* secret;
    // The word that will hold the secret once the options take it.
    const char* const* pending = nullptr;
  };

  class CFeatureSecurityTicket : public CFeatureSecretArg {
  public:
    explicit CFeatureSecurityTicket(vwr::CFeatureMgr* manager);
  };

  class CFeatureSecurityS3 : public CFeatureSecretArg {
  public:
    explicit CFeatureSecurityS3(vwr::CFeatureMgr* manager);
  };

}

#endif
