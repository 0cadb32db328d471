/*
 * Runs a login as a resumable state machine: read the server's data, have the server checked, get
 * the credentials, write the answer. The verifier reports through verified, either during the
 * verify call or later, and processMsg continues from whatever state that left.
 */
#include "libs/rfbsec/CSecTypeCheckedPrompt.h"

#include "lib1/rdr/InStream.h"
#include "libs/rfb/Connection.h"

namespace rfbsec {

  CSecTypeCheckedPrompt::CSecTypeCheckedPrompt(int id, rfb::Connection* conn,
                                               UserPasswdPrompt* prompt,
                                               rfb::SecVerifier* verifier, bool wantUser)
    : CSecTypePrompting(id, conn, prompt), verifier(verifier), wantUser(wantUser),
      state(readData) {}

  CSecTypeCheckedPrompt::~CSecTypeCheckedPrompt() {
    if (verifier) verifier->cancel(this);
  }

  bool CSecTypeCheckedPrompt::processMsg() {
    for (;;) {
      switch (state) {
      case readData: {
        rdr::InStream* is = conn->getInStream();
        readServerData(is);
        is->setCheckpoint();
        // Must precede verify: a verified call made from inside it moves the state on, and setting
        // waiting afterwards would discard that answer.
        state = waiting;
        if (verifier)
          verifier->verify(conn, this);
        else
          state = identityConfirmed;
        if (state == waiting) return suspend();
        break;
      }
      case waiting:
        checkNoData();
        return false;
      case identityConfirmed:
        // On false the state stays put, so the next processMsg asks again whether the answer has
        // come.
        if (!credentialsReady(wantUser, true)) return false;
        writeAnswer();
        state = done;
        return true;
      case done:
        return true;
      }
    }
  }

  void CSecTypeCheckedPrompt::verified(rfb::Connection*) {
    state = identityConfirmed;
    resume();
  }

}
