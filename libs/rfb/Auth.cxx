/*
 * Looks the name up by id_, so overriding id() alone leaves it unchanged.
 */
#include "libs/rfb/Auth.h"

#include "libs/rfb/AuthMethods.h"

namespace rfb {

  const char* Auth::name() {
    return authMethodName(id_);
  }

}
