/*
 * Answers a server's request for a user name and password as a small state machine. Each state is
 * stored before the next begins, so a call that returned false to wait for the prompt continues
 * there without reading the request again.
 */
#include "libs/rfbsec/CSecTypeUserPasswd.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/Connection.h"

namespace rfbsec {

  CSecTypeUserPasswd::CSecTypeUserPasswd(int id, rfb::Connection* conn, UserPasswdPrompt* prompt,
                                         bool readsRequest)
    : CSecTypePrompting(id, conn, prompt), wantUser(!readsRequest), wantPasswd(!readsRequest),
      state(readsRequest ? readRequest : prompting) {}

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
        // Code 2 asks for the password only and 3 for the user name only; 1, or another non-zero
        // code such as 7, asks for both.
        wantUser = code != 2;
        wantPasswd = code != 3;
        state = prompting;
        break;
      }
      case prompting: {
        if (!credentialsReady(wantUser, wantPasswd)) return false;
        rdr::OutStream* os = conn->getOutStream();
        // Both strings are written whichever were wanted, so the reply has the same shape for each
        // code.
        conn->writeString(os, user.get());
        conn->writeString(os, passwd.get());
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

}
