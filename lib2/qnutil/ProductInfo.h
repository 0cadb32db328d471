#ifndef LIB2_QNUTIL_PRODUCTINFO_H
#define LIB2_QNUTIL_PRODUCTINFO_H

#include "lib1/plat/String.h"

namespace qnutil {

  // The product texts of the process, empty until start-up fills them; the
  // about box and the usage text read them.
  struct ProductInfo {
    static plat::String version;
    static plat::String homePage;
    static plat::String acknowledgementsUrl;
    static plat::String buildLine;
    static plat::String aboutText;
    static plat::String bannerText;
  };

  // Hands the banner text to the file logger in plain ASCII signs, wrapped
  // at 79 columns.
  void setLogBanner();

}

#endif
