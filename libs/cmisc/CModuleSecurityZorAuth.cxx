/*
 * Offers security type ZorAuth with a credential prompt that is never null: the caller's own, or a
 * fallback that reads the session's options. The fallback finishes within the call, either through
 * the callback or by throwing ConnClose, so it leaves no request waiting.
 */
#include "libs/cmisc/CModuleSecurityZorAuth.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CModuleSecurityZorAuth");
  }

  void StoredPasswdPrompt::getUserPasswd(bool wantUser, bool wantPasswd,
                                         rfbsec::UserPasswdPromptCallback* callback) {
    plat::String user;
    if (wantUser) user = session->options.userName.getValueStr();
    plat::String passwd;
    // Bound to passwd before it is filled, so the clear text is wiped on the throw below as well
    // as on a normal return.
    plat::WipeOnExit wipe{passwd};
    if (wantPasswd && session->options.password.length() != 0)
      passwd = crypto::deobfuscatePassword(session->options.password);

    if (wantPasswd && !(passwd.get() && *passwd.get())) {
      vlog.info("No stored password for this connection");
      // Asking again would meet the same empty store.
      session->reconnectAllowed = false;
      const char* text = "Authentication failure: no password is stored for this connection";
      throw rfb::ConnClose(text, "AuthFailure", 1, text);
    }
    callback->gotUserPasswd(user.get() ? user.get() : "", passwd.get());
  }

  // storedPrompt is declared before factory, so it outlives the factory that may hold its address.
  CModuleSecurityZorAuth::CModuleSecurityZorAuth(vwr::CSession* session,
                                                 rfbsec::UserPasswdPrompt* prompt,
                                                 rfb::SecVerifier* verifier)
    : vwr::CModule(session), storedPrompt(session),
      factory(&session->secTypeFactories, prompt ? prompt : &storedPrompt, verifier) {}

}
