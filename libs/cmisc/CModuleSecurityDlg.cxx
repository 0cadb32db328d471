/*
 * Asks the user a session's security question and hands the reply to the verifier. ask() opens the
 * window and answered() passes on the reply before dropping it; a change of connection drops the
 * window without any reply.
 */
#include "libs/cmisc/CModuleSecurityDlg.h"

#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleSecurityDlg::CModuleSecurityDlg(vwr::CSession* session, CModuleSecVerify* verifier)
    : vwr::CModule(session), verifier(verifier) {}

  CModuleSecurityDlg::~CModuleSecurityDlg() {}

  void CModuleSecurityDlg::ask(int identityResult, int encryptionResult, const char* signature,
                               const char* catchphrase, const char* serverName,
                               const char* matchingName) {
    // The new window is complete before the assignment below destroys the previous one, so a
    // constructor that throws leaves the earlier question in place.
    std::unique_ptr<SecurityDlg> fresh(new SecurityDlg(this, session->getDialogParent()));
    window = std::move(fresh);
    window->setContents(identityResult, encryptionResult, signature, catchphrase, serverName,
                        matchingName);
  }

  void CModuleSecurityDlg::answered(bool accept, bool doNotWarn) {
    verifier->userAnswered(accept, doNotWarn);
    // A refusal closes the connection, which may already have dropped the
    // window.
    window.reset();
  }

  void CModuleSecurityDlg::connectionChanged(vwr::CConn*, bool) { window.reset(); }

}
