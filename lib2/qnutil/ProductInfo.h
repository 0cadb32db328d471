#ifndef LIB2_QNUTIL_PRODUCTINFO_H
#define LIB2_QNUTIL_PRODUCTINFO_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"

namespace plat { class Configuration; }

namespace qnutil {

  // The product texts of the process, empty until start-up fills them; the
  // about box, the usage text and the log files read them.
  struct ProductInfo {
    plat::String version;
    plat::String webAddress;
    plat::String ackAddress;
    plat::DString productLine;
    plat::DString aboutText;
    // Several lines with the legal notices; banner is made from it.
    plat::DString bannerSource;
    plat::DString banner;
  };

  extern ProductInfo productInfo;

  // Pixels per millimetre of the display: 4 normal, 8 double density.
  // Images are chosen and scaled by it, layout distances too.
  extern plat::IntParameter ppmm;
  // Percent by which text-dependent sizes grow, 100 being normal.
  extern plat::IntParameter textSizeFactor;

  // Makes the banner from the banner source in plain ASCII signs, wrapped
  // at 79 columns, and hands it to the file logger.
  void setLogBanner();

  // The XML document of config's parameters on standard output, as written.
  void printParametersXml(plat::Configuration* config);
  // kind 2: the XML document; 1: the banner and every parameter; otherwise
  // the banner and the plain listing. Ends the process with status 1.
  [[noreturn]] void printUsageAndExit(int kind, plat::Configuration* config);

}

#endif
