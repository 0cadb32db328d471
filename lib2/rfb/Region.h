#ifndef LIB2_RFB_REGION_H
#define LIB2_RFB_REGION_H

#include "lib2/rfb/Rect.h"

#include <cstdint>
#include <vector>

namespace rdr { class InStream; class OutStream; }
namespace plat { class DString; }

namespace rfb {

  // A box of a region: 16-bit coordinates, x2 and y2 exclusive.
  struct RegionBox {
    int16_t x1, y1, x2, y2;
    Rect rect() const { return Rect(x1, y1, x2, y2); }
    bool operator==(const RegionBox& b) const {
      return x1 == b.x1 && y1 == b.y1 && x2 == b.x2 && y2 == b.y2;
    }
  };

  // Header of a box block; size boxes follow it in the same allocation.
  struct RegionData {
    int64_t size;
    int64_t numRects;
    RegionBox* boxes() { return reinterpret_cast<RegionBox*>(this + 1); }
    const RegionBox* boxes() const { return reinterpret_cast<const RegionBox*>(this + 1); }
  };

  // A set of pixels in banded form: boxes sorted by y1 then x1, boxes of one
  // band sharing y1 and y2, no touching boxes within a band and no two
  // vertically touching bands with the same edges. data is null for a single
  // rectangle (extents), one of two shared size-0 blocks for an empty or a
  // broken (out of memory) region, or an owned block.
  class Region {
  public:
    Region();
    explicit Region(const Rect& r);
    Region(const Region& other);
    // The union of other's boxes widened outwards to multiples of grid.
    Region(const Region& other, int grid);
    ~Region();
    Region& operator=(const Region& other);

    int numRects() const { return data ? static_cast<int>(data->numRects) : 1; }
    // The boxes in banded order (extents alone for a single rectangle).
    const RegionBox* rects() const { return data ? data->boxes() : &extents; }
    Rect rect(int i) const { return rects()[i].rect(); }
    bool is_empty() const { return data && data->numRects == 0; }
    bool isBroken() const;
    Rect getBoundingRect() const { return extents.rect(); }

    bool equals(const Region& other) const;
    // When found and box is given, *box is the box holding p.
    bool contains(const Point& p, const RegionBox** box = nullptr) const;
    plat::DString debugString() const;

    void clear();
    void reset(const RegionBox& box);
    bool setUnion(const Region& a, const Region& b);
    bool setIntersect(const Region& a, const Region& b);
    bool setSubtract(const Region& a, const Region& b);
    void translate(const Point& d);
    void setRects(const RegionBox& ext, int count, const RegionBox* boxes);
    void setFromRects(const std::vector<Rect>& list);

    void write(rdr::OutStream* os) const;
    // Resumable: when the stream runs dry, the next call continues after
    // the last complete box.
    void read(rdr::InStream* is);

    RegionBox extents;
    RegionData* data;  // owned unless size is 0 (malloc'd: blocks grow by realloc)
    int readIndex;

    static RegionBox clampRect(const Rect& r);
  };

  // 0: r lies wholly inside the region; 1: wholly outside; 2: partly inside.
  int regionRectIn(const Region& region, const RegionBox& r);
  void regionInitRects(Region* region, int count, const Rect* rects);
  bool regionUnion(Region* result, const Region* a, const Region* b);
  bool regionIntersect(Region* result, const Region* a, const Region* b);
  bool regionSubtract(Region* result, const Region* minuend, const Region* subtrahend);
  void regionTranslate(Region* region, int dx, int dy);

}

#endif
