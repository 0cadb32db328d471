#ifndef LIBS_CMISC_CFEATUREPASSWDFILE_H
#define LIBS_CMISC_CFEATUREPASSWDFILE_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "PasswdFile": the option PasswordFile, whose file holds the stored
  // (obfuscated) password that answers the password challenge silently.
  class CFeaturePasswdFile : public vwr::CFeature {
  public:
    explicit CFeaturePasswdFile(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

}

#endif
