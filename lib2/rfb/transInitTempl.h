#ifndef LIB2_RFB_TRANSINITTEMPL_H
#define LIB2_RFB_TRANSINITTEMPL_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rfb {

  class ColourCube;
  class ColourMap;
  class PixelFormat;

  // Builders of the lookup tables of pixel translation. Entries are output
  // pixel values of 1, 2 or 4 bytes (4 for 24- and 32-bit output), in the
  // output's byte order.

  // One entry per input value of an input of up to 16 bits per pixel, or
  // per index of a colour-mapped input. limitPF (may be null) reduces the
  // colours' precision for true-colour output.
  void initSimpleTable(std::unique_ptr<uint8_t[]>& table, const PixelFormat& inPF,
                       const ColourMap* inCM, const PixelFormat& outPF, const ColourMap* outCM,
                       const PixelFormat* limitPF);

  // Three tables, red, green and blue, indexed by the input's channel
  // values; their sum is the output pixel.
  void initRGBTables(std::unique_ptr<uint8_t[]>& table, const PixelFormat& inPF,
                     const PixelFormat& outPF, const PixelFormat* limitPF);

  // Three tables whose sum is the index of the cell of orthCM nearest to
  // the input colour; with a cube, a further map from each of its cells to
  // the nearest entry of outCM follows them.
  void initCubeTables(std::unique_ptr<uint8_t[]>& table, const PixelFormat& inPF,
                      const PixelFormat& outPF, const ColourMap* orthCM, const ColourCube* cube,
                      const ColourMap* outCM);

  // Entries of the channel tables for inPF: redMax + greenMax + blueMax + 3.
  size_t rgbTableEntries(const PixelFormat& inPF);

}

#endif
