/*
 * Returns a ConnClose as it is and wraps other exceptions with reason bits 1 and 2.
 */
#include "libs/rfb/ConnCallback.h"

namespace rfb {

  ConnClose ConnCallback::makeConnClose(const plat::Exception& e) {
    if (const ConnClose* close = dynamic_cast<const ConnClose*>(&e)) return *close;
    return ConnClose(e.message, e.typeName(), 3);
  }

}
