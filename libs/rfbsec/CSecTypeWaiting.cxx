/*
 * Pauses and resumes a connection's messages around a wait, and refuses data that arrives
 * meanwhile.
 */
#include "libs/rfbsec/CSecTypeWaiting.h"

#include "lib1/rdr/InStream.h"
#include "libs/rfb/Connection.h"

namespace rfbsec {

  bool CSecTypeWaiting::suspend() {
    // Repeated calls pause once, so a single resume undoes them.
    if (!paused) {
      paused = true;
      conn->suspendMsgs(true);
    }
    return false;
  }

  void CSecTypeWaiting::resume() {
    if (!paused) return;
    paused = false;
    conn->suspendMsgs(false);
  }

  void CSecTypeWaiting::checkNoData() {
    rdr::InStream* is = conn->getInStream();
    if (is->avail() > 0 || is->check(false, 1)) unexpectedData();
  }

  void CSecTypeWaiting::unexpectedData() {
    throw plat::Exception("unexpected data during auth");
  }

}
