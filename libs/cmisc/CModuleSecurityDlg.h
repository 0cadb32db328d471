/*
 * Declares the module between a session's identity check and its question window: the check calls
 * ask(), the window calls answered(), and the module owns the window in between.
 */
#ifndef LIBS_CMISC_CMODULESECURITYDLG_H
#define LIBS_CMISC_CMODULESECURITYDLG_H

#include "libs/cmisc/CModuleSecVerify.h"
#include "libs/cmisc/SecurityDlg.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace cmisc {

  // A session's security question window: a new window per question,
  // dropped when the connection changes.
  class CModuleSecurityDlg : public vwr::CModule,
                             public CModuleSecVerify::Dlg,
                             public SecurityDlg::Callback {
  public:
    CModuleSecurityDlg(vwr::CSession* session, CModuleSecVerify* verifier);
    ~CModuleSecurityDlg() override;

    void ask(int identityResult, int encryptionResult, const char* signature,
             const char* catchphrase, const char* serverName, const char* matchingName) override;
    void answered(bool accept, bool doNotWarn) override;
    void connectionChanged(vwr::CConn* conn, bool opened) override;

    // Borrowed, and used by answered() without a null check, so it must be alive for as long as
    // the window can answer.
    CModuleSecVerify* verifier;
    std::unique_ptr<SecurityDlg> window;
  };

}

#endif
