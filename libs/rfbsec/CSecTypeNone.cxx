/*
 * Finishes a connection as soon as the verifier accepts the server. processMsg starts the check on
 * its first call, and verified completes it, either within that call or later through resume.
 */
#include "libs/rfbsec/CSecTypeNone.h"

namespace rfbsec {

  CSecTypeNone::CSecTypeNone(int id, rfb::Connection* conn, rfb::SecVerifier* verifier)
    : CSecTypeWaiting(id, conn), verifier(verifier), state(start) {}

  CSecTypeNone::~CSecTypeNone() {
    if (verifier) verifier->cancel(this);
  }

  bool CSecTypeNone::processMsg() {
    if (state == start) {
      // Set first, so that a verified call from inside verify is not overwritten.
      state = waiting;
      if (verifier)
        verifier->verify(conn, this);
      else
        state = done;
    }
    return state == done || suspend();
  }

  void CSecTypeNone::verified(rfb::Connection*) {
    state = done;
    resume();
  }

  std::unique_ptr<rfb::CSecType> CSecTypeNoneFactory::create(int type, rfb::Connection* conn) {
    return std::unique_ptr<rfb::CSecType>(new CSecTypeNone(type, conn, verifier));
  }

}
