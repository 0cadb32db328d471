/*
 * Shows the password window for a session and passes the answer to the module that prompts. ask
 * replaces the window still open, answered reports through promptDone and closes it, and a
 * connection change closes it without reporting.
 */
#include "libs/cmisc/CModulePasswdDlg.h"

#include "lib1/io/Io.h"
#include "lib1/plat/Messages.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModulePasswdDlg::CModulePasswdDlg(vwr::CSession* session, CModuleUserPasswd* prompt)
    : vwr::CModule(session), prompt(prompt) {}

  CModulePasswdDlg::~CModulePasswdDlg() {}

  void CModulePasswdDlg::ask(const char* user, bool wantPassword, const char* catchphrase,
                             const char* signature) {
    window.reset();
    window.reset(new PasswdDlg(this, PLAT_TEXT("cmisc_passwddlg_title"),
                               session->getDialogParent()));
    io::Io* io = session->conn ? session->conn->getIo() : nullptr;
    // Until there is a connection with an Io, the host option names the server.
    const char* server = io ? io->displayName() : session->options.host.get();
    window->setDetails(PLAT_TEXT("cmisc_passwddlg_server"), server ? server : "", user, wantPassword,
                       catchphrase, signature);
  }

  void CModulePasswdDlg::answered(bool ok, const char* user, const char* password) {
    prompt->promptDone(ok, user, password);
    // Dropped last, so that user and password stay valid during promptDone even if they point into
    // the window.
    window.reset();
  }

  void CModulePasswdDlg::connectionChanged(vwr::CConn*, bool) { window.reset(); }

}
