/*
 * Answers requests for a user name and password from the session's options, or else from a window.
 * getUserPasswd() replies at once where it can; otherwise it keeps the requester in callback and
 * opens the window, and promptDone() later stores the answer and passes it on. cancel() and a
 * change of connection clear callback, so a late answer does not reach a requester that has gone.
 */
#include "libs/cmisc/CModuleUserPasswd.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/loc/Localize.h"
#include "lib2/crypto/PublicKeyHash.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "libs/cmisc/KeyTexts.h"
#include "libs/cmisc/Messages.h"
#include "libs/cmisc/CModulePasswdDlg.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfb/Security.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

#include <memory>

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CModuleUserPasswd");
    MessageCatalogue messages;
  }

  CFeatureUserPasswdGax::CFeatureUserPasswdGax(vwr::CFeatureMgr* manager)
    : CFeatureUserPasswd("UserPasswdGax", manager) {}

  void CFeatureUserPasswdGax::createModule(vwr::CSession* session) {
    // The two modules need each other: the window takes the prompt in its constructor, and the
    // prompt gets the window through dlg, which must be set before a request has to ask the user.
    CModuleUserPasswd* prompt = new CModuleUserPasswd(session);
    CModulePasswdDlg* window = new CModulePasswdDlg(session, prompt);
    prompt->dlg = window;
    addModule(window, true);
    addModule(prompt, true);
  }

  // The cast gives null when the session has no module of this feature or the one found is of
  // another type.
  rfbsec::UserPasswdPrompt* CFeatureUserPasswdGax::getUserPasswdPrompt(vwr::CSession* session) {
    return dynamic_cast<CModuleUserPasswd*>(findModule(session));
  }

  CModuleUserPasswd::CModuleUserPasswd(vwr::CSession* session)
    : vwr::CModule(session), factory(&session->authFactories, this) {}

  void CModuleUserPasswd::getUserPasswd(bool wantUser, bool wantPasswd,
                                        rfbsec::UserPasswdPromptCallback* requester) {
    plat::String stored;
    plat::WipeOnExit wipeStored{stored};
    if (wantPasswd && session->options.password.length() != 0)
      stored = crypto::deobfuscatePassword(session->options.password);
    plat::String user;
    if (wantUser)
      user = plat::String(session->options.userName.getValueText());
    // An empty stored password counts as none.
    bool haveStored = stored.get() && *stored.get();
    // A user name alone is asked for while UserName holds only its
    // built-in default.
    bool userOnlyDefault = wantUser && !wantPasswd &&
                           session->options.userName.getPriority() >= plat::DefaultPriority;

    // If both are wanted and a password is stored, the reply goes out at once, even with an empty
    // user name. If only the name is wanted, it goes out only when UserName's priority value is
    // below DefaultPriority.
    if ((!wantPasswd || haveStored) && !userOnlyDefault) {
      requester->gotUserPasswd(user.get(), wantPasswd ? stored.get() : nullptr);
      return;
    }
    // A reconnection never opens the window, and reconnecting stops.
    if (session->connectedOnce) {
      session->reconnectAllowed = false;
      const char* text = LOC_TRANSLATE("cmisc_userpasswd_auth_change");
      throw rfb::ConnClose(text, "AuthFailure", 13, text);
    }
    if (!dlg)
      throw plat::Exception("No PasswdDlg");
    // Shown beside the password, so the user sees whom it goes to.
    rfb::Security* security = session->conn ? session->conn->security() : nullptr;
    // Without a connection or a security object the length is 0, so no hash is made and KeyTexts
    // receives null.
    rfb::ByteRange id = security ? security->peerIdentity() : rfb::ByteRange{0, nullptr};
    std::unique_ptr<crypto::PublicKeyHash> hash;
    if (id.length) hash.reset(new crypto::PublicKeyHash(id.length, id.bytes));
    KeyTexts key(hash.get());
    // Set before ask(), so that an answer finds its requester however soon it comes.
    callback = requester;
    dlg->ask(user.get(), wantPasswd, key.catchphrase, key.signature);
  }

  // A requester that is not the waiting one is ignored, so a late cancel cannot drop a newer
  // request. The window is not closed here.
  void CModuleUserPasswd::cancel(rfbsec::UserPasswdPromptCallback* requester) {
    if (callback == requester)
      callback = nullptr;
  }

  void CModuleUserPasswd::connectionChanged(vwr::CConn*, bool) { callback = nullptr; }

  void CModuleUserPasswd::promptDone(bool ok, const char* user, const char* password) {
    // Cleared before any call out: gotUserPasswd() may lead to another request, and clearing
    // callback after it would lose that one.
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
    // Skipped after a cancel, though the options above have then still taken the answer.
    if (requester)
      requester->gotUserPasswd(user, password);
  }

}
