/*
 * Converts between colours and cube cells by arithmetic on each axis alone, with no search over
 * the entries.
 */
#include "lib2/rfb/ColourCube.h"

namespace {

  // Cell coordinate to 0..255; a one-cell axis holds mid-grey.
  int axisLevel(int coordinate, int n) {
    if (n < 2) return 128;
    return (coordinate * 255 + (n - 1) / 2) / (n - 1);
  }

  // Rounds to the closest of n even levels: with n = 6, v = 100 gives (500 + 127) / 255 = 2, which
  // axisLevel turns back into 102.
  int nearestCell(int v, int n) {
    if (n < 2) return 0;
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    return ((n - 1) * v + 127) / 255;
  }

}

namespace rfb {

  ColourCube::ColourCube(int r, int g, int b)
    : nRed(r > 0 ? r : 0), nGreen(g > 0 ? g : 0), nBlue(b > 0 ? b : 0), orthogonal(true) {
    table.resize(static_cast<size_t>(nRed) * nGreen * nBlue);
    for (size_t i = 0; i < table.size(); i++) table[i] = static_cast<uint32_t>(i);
  }

  void ColourCube::lookup(int i, Rgb* out) const {
    if (i < 0 || i >= size()) return;
    // Blue varies fastest. The range check has already ruled out a cube with an empty axis, so
    // neither divisor is zero.
    int b = i % nBlue;
    int g = i / nBlue % nGreen;
    int r = i / nBlue / nGreen;
    out->r = axisLevel(r, nRed);
    out->g = axisLevel(g, nGreen);
    out->b = axisLevel(b, nBlue);
  }

  uint32_t ColourCube::findNearest(const Rgb& c) const {
    if (table.empty()) return 0;
    int r = nearestCell(c.r, nRed), g = nearestCell(c.g, nGreen), b = nearestCell(c.b, nBlue);
    return table[(static_cast<size_t>(r) * nGreen + g) * nBlue + b];
  }

  int ColourCube::cubeSizeForDepth(int depth) {
    if (depth <= 0) return 0;
    long long colours = 1LL << (depth > 31 ? 31 : depth);
    // Depth 8 gives 256 colours; 7 * 7 * 7 = 343 is the first cube above that, so the result is 6.
    for (long long n = 2; n < colours; n++)
      if (n * n * n > colours) return static_cast<int>(n - 1);
    return 0;
  }

}
