/*
 * Passes the server's on/off byte for relative pointer mode to the callback, and turns the mode
 * off when the peer disables "RelPtr".
 */
#include "libs/rfb/CRelPtrCtrlExt.h"

#include "lib1/rdr/InStream.h"

#include <cstring>

namespace rfbext {

  bool CRelPtrCtrlExt::readMsg(rdr::InStream* is, rfb::Connection* conn) {
    bool on = is->readU8() != 0;
    callback->relativePointerMode(conn, on);
    return true;
  }

  void CRelPtrCtrlExt::peerExtension(rfb::Connection* conn, const char* name, bool on) {
    if (!on && name && strcmp(name, "RelPtr") == 0) callback->relativePointerMode(conn, false);
  }

}
