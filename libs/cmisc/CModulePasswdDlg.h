#ifndef LIBS_CMISC_CMODULEPASSWDDLG_H
#define LIBS_CMISC_CMODULEPASSWDDLG_H

#include "libs/cmisc/CModuleUserPasswd.h"
#include "libs/cmisc/PasswdDlg.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace cmisc {

  // Shows the password window for the session's credential prompt; the
  // window goes with the connection it was asked for.
  class CModulePasswdDlg : public vwr::CModule, public CModuleUserPasswd::Dlg,
                           public PasswdDlg::Callback {
  public:
    CModulePasswdDlg(vwr::CSession* session, CModuleUserPasswd* prompt);
    ~CModulePasswdDlg() override;

    void ask(const char* user, bool wantPassword, const char* catchphrase,
             const char* signature) override;
    void answered(bool ok, const char* user, const char* password) override;
    void connectionChanged(vwr::CConn* conn, bool created) override;

    PasswdDlg* getWindow() const { return window.get(); }

  private:
    CModuleUserPasswd* prompt;  // not owned
    std::unique_ptr<PasswdDlg> window;
  };

}

#endif
