#ifndef LIB2_QNUTIL_PRODUCTINFO_H
#define LIB2_QNUTIL_PRODUCTINFO_H

#include "lib1/plat/ConfigParameter.h"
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

  // Pixels per millimetre of the display: 4 normal, 8 double density.
  // Images are chosen and scaled by it, layout distances too.
  extern plat::IntParameter ppmm;
  // Percent by which text-dependent sizes grow, 100 being normal.
  extern plat::IntParameter textSizeFactor;

  // Hands the banner text to the file logger in plain ASCII signs, wrapped
  // at 79 columns.
  void setLogBanner();

}

#endif
