/*
 * Obtains credentials from a prompt that may answer at once or later. credentialsReady asks once
 * and pauses, and gotUserPasswd stores the answer and resumes; step records how far this has got.
 */
#include "libs/rfbsec/CSecTypePrompting.h"

namespace rfbsec {

  CSecTypePrompting::CSecTypePrompting(int id, rfb::Connection* conn, UserPasswdPrompt* prompt)
    : CSecTypeWaiting(id, conn), prompt(prompt), wantUser(false), wantPasswd(false),
      step(notAsked) {}

  CSecTypePrompting::~CSecTypePrompting() {
    if (prompt) prompt->cancel(this);
    forget();
  }

  void CSecTypePrompting::forget() {
    plat::wipeAndReplace(user, plat::String());
    plat::wipeAndReplace(passwd, plat::String());
  }

  bool CSecTypePrompting::credentialsReady(bool wantUser, bool wantPasswd) {
    if (step == notAsked) {
      if (!prompt) throw plat::AssertionFail("prompt", __FILE__, __LINE__);
      // Stored before the prompt is called, because gotUserPasswd filters by these flags and may
      // run inside that call.
      this->wantUser = wantUser;
      this->wantPasswd = wantPasswd;
      step = asked;
      prompt->getUserPasswd(wantUser, wantPasswd, this);
      if (step == asked) return suspend();
    } else if (step == asked) {
      checkNoData();
      return false;
    }
    return true;
  }

  void CSecTypePrompting::gotUserPasswd(const char* name, const char* text) {
    // A part that was not requested, or came as null, is stored as an empty string.
    plat::wipeAndReplace(user, plat::String(wantUser && name ? name : ""));
    plat::wipeAndReplace(passwd, plat::String(wantPasswd && text ? text : ""));
    step = answered;
    resume();
  }

}
