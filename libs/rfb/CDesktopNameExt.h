/*
 * Declares one shared handler that adds no fields of its own, so nothing is kept between messages
 * or connections.
 */
#ifndef LIBS_RFB_CDESKTOPNAMEEXT_H
#define LIBS_RFB_CDESKTOPNAMEEXT_H

#include "libs/rfb/Extension.h"

namespace rfb {

  // "DesktopName": the server renames the desktop.
  class CDesktopNameExt : public CExtension {
  public:
    static CDesktopNameExt* instance();
    const char* name() override { return "DesktopName"; }
    bool readMsg(rdr::InStream* is, Connection* conn) override;
  };

}

#endif
