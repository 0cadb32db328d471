#ifndef LIB2_RFB_COLOURCUBE_H
#define LIB2_RFB_COLOURCUBE_H

#include "lib2/rfb/ColourMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rfb {

  // An evenly spaced nRed x nGreen x nBlue grid of colours whose cells hold
  // the pixel values to emit; after construction each cell holds its index.
  class ColourCube : public ColourMap {
  public:
    ColourCube(int nRed, int nGreen, int nBlue);

    void lookup(int index, Rgb* out) const override;
    int size() const override { return nRed * nGreen * nBlue; }
    uint32_t findNearest(const Rgb& c) const override;
    bool isOrthogonal() const override { return orthogonal; }

    // Cells per axis for colour-mapped output of the given depth: 0 for
    // depth 1 and 1 for depth 2, where a cube says nothing and callers take
    // the nearest entries of the output map instead.
    static int cubeSizeForDepth(int depth);

    int nRed, nGreen, nBlue;
    // Indexed by (r * nGreen + g) * nBlue + b. Owners that store display
    // pixels here clear orthogonal.
    std::vector<uint32_t> table;
    bool orthogonal;
  };

}

#endif
