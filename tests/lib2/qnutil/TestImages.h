#ifndef TESTS_LIB2_QNUTIL_TESTIMAGES_H
#define TESTS_LIB2_QNUTIL_TESTIMAGES_H

#include "lib2/qnutil/ProductInfo.h"
#include "lib2/qnutil/Resource.h"
#include "tests/support/Png.h"

#include <list>
#include <string>
#include <vector>

namespace qnutiltest {

  // Registers an RGBA PNG of one colour as name; the registry keeps a
  // pointer, so the bytes stay until exit.
  inline void registerPng(const std::string& name, int width, int height,
                          zortest::Rgba colour = {40, 80, 160, 255}) {
    static std::list<std::vector<uint8_t>> kept;
    kept.push_back(zortest::solidPng(width, height, colour));
    qnutil::registerResource(name.c_str(), static_cast<int>(kept.back().size()),
                             kept.back().data());
  }

  // The display density for one scope.
  class Density {
  public:
    explicit Density(int value) { qnutil::ppmm.setInt(value, 50); }
    ~Density() { qnutil::ppmm.unset(50); }
  };

}

#endif
