#ifndef LIB2_QNUTIL_SCALER_H
#define LIB2_QNUTIL_SCALER_H

#include "lib2/rfb/PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace qnutil {

  // Presents a source pixel buffer resized to dstSz in the destination
  // format. Every output pixel is the box-filtered mean of the source area
  // it covers, in integers: along x the source is srcSz.x pixels of dstSz.x
  // units and the output dstSz.x pixels of srcSz.x units, so every overlap
  // is a whole number; likewise along y. Any rectangle of the output gives
  // the same pixels as a request for the whole output, so owners may scale
  // in strips.
  //
  // Order of use: set dstPF/dstCM (or let setSource take them) and
  // coords_.dstSz, call setSource, then getImage as often as needed; after
  // changing dstSz, the destination format or the source's format, call
  // update. The weights of each axis are worked out once per size and the
  // rows are whole-row loops over working rows kept between calls.
  class Scaler : public rfb::ImageGetter {
  public:
    struct Coords {
      rfb::Point srcSz;
      rfb::Point dstSz;
    };
    // The weights of one axis, computed once per pair of sizes: output
    // position j takes source positions first[j] .. first[j] + taps - 1
    // with weight[k * n + j] (grid units of overlap, some 0).
    struct Axis {
      int taps = 0;
      std::vector<int32_t> first;
      std::vector<uint32_t> weight;
      // The weights again as 16-bit pairs for multiply-add instructions:
      // taps 2m and 2m + 1 of position j, repeated for four channels, at
      // (m * n + j) * 8. Empty when a weight needs more than 15 bits.
      std::vector<int16_t> pairs;
      void build(int srcSize, int dstSize);
    };
    // One request and the working rows it uses: src points at srcOrigin,
    // dst receives dstOrigin, both as pixel positions; strides in pixels.
    struct Job {
      int width, height;
      uint8_t* dst;
      int dstStride;
      const rfb::PixelFormat* dstPF;
      const rfb::ColourMap* dstCM;
      const uint8_t* src;
      int srcStride;
      const rfb::PixelFormat* srcPF;
      const rfb::ColourMap* srcCM;
      rfb::Point srcOrigin, dstOrigin;
      const Coords* coords;
      const Axis* x;
      const Axis* y;
      // Working rows of four channels a pixel: a source row, that row
      // averaged across, and the column sums of one output row.
      void* plane;
      void* hrow;
      void* acc;
    };
    typedef void (*ScaleFn)(const Job& job);

    Scaler();
    ~Scaler() override;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    // pb must outlive every getImage. With useSourceFormat the output takes
    // pb's format and colour map.
    void setSource(rfb::PixelBuffer* pb, bool useSourceFormat);
    // Grows the working rows to dstSz.x and chooses the kernel; nothing
    // without a source.
    void update();
    // buf receives r.tl; r must lie inside (0, 0)-dstSz and buf hold
    // stride x (height - 1) + width pixels.
    void getImage(void* buf, const rfb::Rect& r, int stride = 0) override;

    // The kernel for the pair, or null when there is none.
    static ScaleFn getScaleFn(const rfb::PixelFormat& srcPF, const rfb::PixelFormat& dstPF);
    static bool canScale(const rfb::PixelFormat& srcPF, const rfb::PixelFormat& dstPF) {
      return getScaleFn(srcPF, dstPF) != nullptr;
    }

    int accumLength() const { return rowLength; }
    bool hasScaleFn() const { return scaleFn != nullptr; }

    Coords coords_;
    rfb::PixelFormat dstPF;
    rfb::ColourMap* dstCM;  // not owned; needed for a colour-mapped dstPF

  private:
    // Rebuilds the axes when the sizes changed since they were built.
    void plan();

    Axis axisX, axisY;
    Coords planned;
    int rowLength;  // output pixels the working rows hold; only grows
    std::vector<uint32_t> work;
    rfb::PixelBuffer* source;  // not owned
    ScaleFn scaleFn;
  };

}

#endif
