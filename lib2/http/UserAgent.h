#ifndef LIB2_HTTP_USERAGENT_H
#define LIB2_HTTP_USERAGENT_H

#include "lib1/plat/String.h"

// The product's version text ("<version> (<revision>)"), set by the session
// library at start-up; null until then.
extern plat::String appVersionText;

namespace http {

  // "<app>[/<version>] ([<distribution>; ]<os>; <arch>; <language>)".
  plat::String userAgent();

}

#endif
