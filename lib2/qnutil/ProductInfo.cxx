#include "lib2/qnutil/ProductInfo.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/Logger_file.h"

#include <cstring>

namespace qnutil {

  plat::IntParameter ppmm("ppmm", "Physical units per mm", 4, true, nullptr, 1, 32);
  plat::IntParameter textSizeFactor("TextSizeFactor",
    "Factor for text size on this system, normal being 100", 100, true, nullptr, 1, 1000);

  plat::String ProductInfo::version;
  plat::String ProductInfo::homePage;
  plat::String ProductInfo::acknowledgementsUrl;
  plat::String ProductInfo::buildLine;
  plat::String ProductInfo::aboutText;
  plat::String ProductInfo::bannerText;

  void setLogBanner() {
    static const struct {
      const char* sign;
      const char* ascii;
    } signs[] = {{"\xc2\xae", "(R)"}, {"\xc2\xa9", "(C)"}, {"\xe2\x84\xa2", "(TM)"}};
    plat::DString banner;
    const char* text = ProductInfo::bannerText.get() ? ProductInfo::bannerText.get() : "";
    while (*text) {
      bool replaced = false;
      for (const auto& s : signs) {
        size_t n = strlen(s.sign);
        if (strncmp(text, s.sign, n) == 0) {
          banner.append(s.ascii);
          text += n;
          replaced = true;
          break;
        }
      }
      if (!replaced) banner.append(text++, 1);
    }
    banner.wrap(79, 0);
    plat::Logger_file::setBanner(banner.str());
  }

}
