#include "libs/cmisc/CModuleUserPasswd.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "libs/cmisc/CModulePasswdDlg.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CModuleUserPasswd");
  }

  CFeatureUserPasswdGax::CFeatureUserPasswdGax(vwr::CFeatureMgr* manager)
    : CFeatureUserPasswd("UserPasswdGax", manager) {}

  void CFeatureUserPasswdGax::createModule(vwr::CSession* session) {
    CModuleUserPasswd* prompt = new CModuleUserPasswd(session);
    CModulePasswdDlg* window = new CModulePasswdDlg(session, prompt);
    prompt->dlg = window;
    addModule(window, true);
    addModule(prompt, true);
  }

  rfbsec::UserPasswdPrompt* CFeatureUserPasswdGax::getUserPasswdPrompt(vwr::CSession* session) {
    return dynamic_cast<CModuleUserPasswd*>(findModule(session));
  }

  void CModuleUserPasswd::getUserPasswd(bool wantUser, bool wantPasswd,
                                        rfbsec::UserPasswdPromptCallback* requester) {
    plat::String stored;
    plat::WipeOnExit wipeStored{stored};
    if (wantPasswd && session->options.password.length() != 0)
      stored = crypto::deobfuscatePassword(session->options.password);
    plat::String user;
    if (wantUser)
      user = plat::String(session->options.userName.getValueText());
    bool haveStored = stored.get() && *stored.get();

    if (!wantPasswd || haveStored) {
      requester->gotUserPasswd(user.get(), wantPasswd ? stored.get() : nullptr);
      return;
    }
    if (!dlg)
      throw plat::Exception("No PasswdDlg");
    callback = requester;
    dlg->ask(user.get(), wantPasswd, nullptr, nullptr);
  }

  void CModuleUserPasswd::cancel(rfbsec::UserPasswdPromptCallback* requester) {
    if (callback == requester)
      callback = nullptr;
  }

  void CModuleUserPasswd::connectionChanged(vwr::CConn*, bool) { callback = nullptr; }

  void CModuleUserPasswd::promptDone(bool ok, const char* user, const char* password) {
    rfbsec::UserPasswdPromptCallback* requester = callback;
    callback = nullptr;
    if (!ok) {
      vlog.info("Authentication cancelled");
      const char* text = "Authentication cancelled";
      if (session->conn)
        session->conn->close(rfb::ConnClose(text, "AuthCancelled", 0, text));
      return;
    }
    if (user)
      session->options.userName.setParam(user, plat::PreferencePriority);
    // Kept for a reconnection of this session, never in the clear.
    if (password)
      crypto::obfuscatePassword(session->options.password, password);
    if (requester)
      requester->gotUserPasswd(user, password);
  }

}
