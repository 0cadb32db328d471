/*
 * Reads one string from the message and hands it to the client connection as the new desktop name;
 * the cast requires a CConnection.
 */
#include "libs/rfb/CDesktopNameExt.h"

#include "libs/rfb/CConnection.h"

namespace rfb {

  CDesktopNameExt* CDesktopNameExt::instance() {
    static CDesktopNameExt ext;
    return &ext;
  }

  bool CDesktopNameExt::readMsg(rdr::InStream* is, Connection* conn) {
    plat::String text = conn->readString(is);
    static_cast<CConnection*>(conn)->setDesktopName(text);
    return true;
  }

}
