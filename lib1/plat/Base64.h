#ifndef LIB1_PLAT_BASE64_H
#define LIB1_PLAT_BASE64_H

#include "lib1/plat/String.h"

namespace plat {

  // Base64 text of the bytes; the URL-safe form uses '-' and '_' and no
  // padding.
  String base64Encode(int length, const unsigned char* bytes, bool urlSafe);

}

#endif
