/*
 * Defines the process-wide product texts and scaling parameters, and prints the usage or parameter
 * listing. The banner is derived from bannerSource, so that must be filled before setLogBanner
 * runs, and setLogBanner must run before the usage text can show a banner.
 */
#include "lib2/qnutil/ProductInfo.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/Logger_file.h"
#include "lib2/plat/XmlConfig.h"

#include <cstdio>
#include <cstdlib>

namespace qnutil {

  plat::IntParameter ppmm("ppmm", "Physical units per mm", 4, true, nullptr, 1, 32);
  plat::IntParameter textSizeFactor("TextSizeFactor",
    "Factor for text size on this system, normal being 100", 100, true, nullptr, 1, 1000);

  ProductInfo productInfo;

  void setLogBanner() {
    plat::DString& banner = productInfo.banner;
    banner.clear();
    banner.append(productInfo.bannerSource.str());
    // The UTF-8 signs are replaced before wrapping, because the replacements differ in length:
    // three bytes become the four characters of (TM).
    banner.replaceAll("\xc2\xae", "(R)");
    banner.replaceAll("\xc2\xa9", "(C)");
    banner.replaceAll("\xe2\x84\xa2", "(TM)");
    banner.wrap(79, 0);
    plat::Logger_file::setBanner(banner.str());
  }

  void printParametersXml(plat::Configuration* config) {
    plat::String xml = plat::XmlConfig::write(config, false);
    fputs(xml.get(), stdout);
    fflush(stdout);
  }

  void printUsageAndExit(int kind, plat::Configuration* config) {
    if (kind == 2) {
      printParametersXml(config);
    } else {
      printf("%s\n\n", productInfo.banner.str());
      fflush(stdout);
      config->printUsage(kind == 1, true);
      fflush(stdout);
    }
    exit(1);
  }

}
