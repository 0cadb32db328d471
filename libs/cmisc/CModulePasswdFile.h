#ifndef LIBS_CMISC_CMODULEPASSWDFILE_H
#define LIBS_CMISC_CMODULEPASSWDFILE_H

#include "lib1/plat/ConfigParameter.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  // Copies the file named by the session's PasswordFile into its stored
  // password, at once and whenever the option names another file.
  class CModulePasswdFile : public vwr::CModule, public plat::ParameterChangedCallback {
  public:
    explicit CModulePasswdFile(vwr::CSession* session);
    ~CModulePasswdFile() override;

    void parameterChanged(plat::ConfigParameter* parameter, int priority) override;
    void readFile();

    plat::StringParameter* option;
  };

}

#endif
