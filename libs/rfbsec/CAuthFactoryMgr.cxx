/*
 * Creates authentication objects through the factory registered for the method id.
 */
#include "libs/rfbsec/CAuthFactoryMgr.h"

namespace rfbsec {

  rfb::CAuth* CAuthFactoryMgr::create(int method, rfb::Connection* conn) {
    return lookup(method, "Auth method")->create(method, conn);
  }

}
