/*
 * By default, reports an extension ready at once when initialisation enables it.
 */
#include "libs/rfb/Extension.h"

#include "libs/rfb/Connection.h"

namespace rfb {

  void Extension::enabledDuringInit(Connection* conn, bool on) {
    if (on) conn->extensionReady(this);
  }

}
