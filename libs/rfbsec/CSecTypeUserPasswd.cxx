#include "libs/rfbsec/CSecTypeUserPasswd.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/Connection.h"

namespace rfbsec {

  CSecTypeUserPasswd::CSecTypeUserPasswd(int id, rfb::Connection* conn, UserPasswdPrompt* prompt)
    : CSecTypeWaiting(id, conn), prompt(prompt), wantUser(false), wantPasswd(false),
      state(readRequest) {}

  CSecTypeUserPasswd::~CSecTypeUserPasswd() {
    if (prompt) prompt->cancel(this);
    forget();
  }

  void CSecTypeUserPasswd::forget() {
    plat::wipeAndReplace(user, plat::String());
    plat::wipeAndReplace(passwd, plat::String());
  }

  bool CSecTypeUserPasswd::processMsg() {
    for (;;) {
      switch (state) {
      case readRequest: {
        rdr::InStream* is = conn->getInStream();
        int code = is->readU8();
        is->setCheckpoint();
        if (code == 0) {
          state = done;
          return true;
        }
        wantUser = code != 2;
        wantPasswd = code != 3;
        if (!prompt) throw plat::AssertionFail("prompt", __FILE__, __LINE__);
        state = waiting;
        prompt->getUserPasswd(wantUser, wantPasswd, this);
        if (state == waiting) return suspend();
        break;
      }
      case waiting:
        checkNoData();
        return false;
      case credentialsPresent: {
        rdr::OutStream* os = conn->getOutStream();
        conn->writeString(os, wantUser ? user.get() : "");
        conn->writeString(os, wantPasswd ? passwd.get() : "");
        // Leaves no converted copy of the credentials in the connection.
        conn->toWireCharset("");
        os->flush();
        forget();
        state = done;
        return true;
      }
      case done:
        return true;
      }
    }
  }

  void CSecTypeUserPasswd::gotUserPasswd(const char* name, const char* text) {
    plat::wipeAndReplace(user, plat::String(name ? name : ""));
    plat::wipeAndReplace(passwd, plat::String(text ? text : ""));
    state = credentialsPresent;
    resume();
  }

}
