#ifndef BENCH_E2E_FLATDESKTOP_H
#define BENCH_E2E_FLATDESKTOP_H

#include "tests/support/Image.h"
#include "tests/support/ScratchDir.h"

#include <string>

namespace bench {

// The line benches' desktop, saved once a process for the scripted server:
// flat green with one dark window, so that a server sending one-colour
// tiles in a fill encoding answers most of it in a few bytes.
constexpr int desktopWidth = 640, desktopHeight = 480;

inline const std::string& flatDesktop()
{
  static zortest::ScratchDir dir("zorBenchDesktop");
  static const std::string path = [] {
    zortest::Image image(desktopWidth, desktopHeight, {32, 128, 64, 255});
    image.fill({30, 96, 150, 52}, {12, 12, 12, 255});
    image.savePpm(dir.at("flat.ppm"));
    return dir.at("flat.ppm");
  }();
  return path;
}

} // namespace bench

#endif
