/*
 * Set arithmetic on areas made of 16-bit boxes, kept in horizontal bands from top to bottom; boxes
 * of a band share y1 and y2 and run left to right. A null data pointer means the extents are the
 * one box; otherwise data is an owned block or a shared block of size 0, for empty or broken.
 * Union, intersection and subtraction settle simple cases first and leave the rest to regionOp,
 * which sweeps both inputs downwards and calls a band function where they overlap. An allocation
 * that fails there leaves the result broken, and operations on a broken region pass that on.
 */
#include "lib2/rfb/Region.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

  plat::LogWriter vlog("Region");

  using rfb::Region;
  using rfb::RegionBox;
  using rfb::RegionData;

  // The two shared blocks are told apart by address; nothing writes to or
  // frees a block of size 0.
  const RegionData emptyBlock = {0, 0};
  const RegionData brokenBlock = {0, 0};
  RegionData* const emptyData = const_cast<RegionData*>(&emptyBlock);
  RegionData* const brokenData = const_cast<RegionData*>(&brokenBlock);

  const int minShort = -32768;
  const int maxShort = 32767;

  int16_t clamp16(int v) {
    return static_cast<int16_t>(v < minShort ? minShort : v > maxShort ? maxShort : v);
  }

  // The bound keeps the byte count from wrapping round. Only size, the capacity, is set here; the
  // caller must set numRects, which malloc leaves undefined.
  RegionData* allocData(int64_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > (SIZE_MAX - sizeof(RegionData)) / sizeof(RegionBox))
      return nullptr;
    RegionData* d = static_cast<RegionData*>(
      malloc(sizeof(RegionData) + static_cast<size_t>(n) * sizeof(RegionBox)));
    if (d) d->size = n;
    return d;
  }

  // On failure the old block is still valid and still the caller's: regionGrow then frees it
  // through regionBreak, while the shrink in regionOp goes on using it.
  RegionData* reallocData(RegionData* old, int64_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > (SIZE_MAX - sizeof(RegionData)) / sizeof(RegionBox))
      return nullptr;
    RegionData* d = static_cast<RegionData*>(
      realloc(old, sizeof(RegionData) + static_cast<size_t>(n) * sizeof(RegionBox)));
    if (d) d->size = n;
    return d;
  }

  bool owned(const Region* r) { return r->data && r->data->size != 0; }

  // The block an in-place operation replaced, kept for the next one so
  // that repeated unions into one region need no allocation.
  struct SpareBlock {
    ~SpareBlock() { free(block); }
    // Hands over ownership and forgets the block, so it cannot be given out twice. With nothing
    // stored the caller gets the empty block, which regionGrow later replaces with a real one.
    RegionData* take() {
      RegionData* d = block ? block : emptyData;
      block = nullptr;
      if (d != emptyData) d->numRects = 0;
      return d;
    }
    // Takes ownership of d and keeps the larger of the two blocks. Null and the shared blocks are
    // ignored, so callers need not test what they pass.
    void give(RegionData* d) {
      if (!d || d->size == 0) return;
      if (block && block->size >= d->size) {
        free(d);
        return;
      }
      free(block);
      block = d;
    }
    RegionData* block = nullptr;
  };
  // One per thread, so taking and giving need no lock.
  thread_local SpareBlock spare;

  void freeData(Region* r) {
    if (owned(r)) free(r->data);
  }

  // Also true for a broken region, whose block has no boxes either. Callers that must tell the two
  // apart test isBroken as well.
  bool isNil(const Region* r) { return r->data && r->data->numRects == 0; }
  bool isBroken(const Region* r) { return r->data == brokenData; }
  int64_t countOf(const Region* r) { return r->data ? r->data->numRects : 1; }

  // Returns false so that a failing function can end with "return regionBreak(r)".
  bool regionBreak(Region* r) {
    freeData(r);
    r->extents = RegionBox{0, 0, 0, 0};
    r->data = brokenData;
    return false;
  }

  bool subsumes(const RegionBox& outer, const RegionBox& inner) {
    return outer.x1 <= inner.x1 && outer.x2 >= inner.x2 &&
           outer.y1 <= inner.y1 && outer.y2 >= inner.y2;
  }

  // Boxes that only touch do not overlap, because x2 and y2 are exclusive: 0 to 10 and 10 to 20
  // share nothing.
  bool extentsOverlap(const RegionBox& a, const RegionBox& b) {
    return a.x2 > b.x1 && a.x1 < b.x2 && a.y2 > b.y1 && a.y1 < b.y2;
  }

  void collapseExtents(Region* r) {
    r->extents.x2 = r->extents.x1;
    r->extents.y2 = r->extents.y1;
  }

  // Makes room for n more boxes.
  bool regionGrow(Region* r, int64_t n) {
    if (!r->data) {
      // The box held in the extents moves into the block as its first entry, so the block needs
      // one place more than was asked for.
      n++;
      RegionData* d = allocData(n);
      if (!d) return regionBreak(r);
      d->numRects = 1;
      d->boxes()[0] = r->extents;
      r->data = d;
    } else if (r->data->size == 0) {
      RegionData* d = allocData(n);
      if (!d) return regionBreak(r);
      d->numRects = 0;
      r->data = d;
    } else {
      // A request for one box comes from an append, so the block doubles while it has up to 500
      // boxes and then grows by 250: 8 becomes 16, and 600 becomes 850. This keeps a run of
      // appends from reallocating each time.
      if (n == 1) {
        n = r->data->numRects;
        if (n > 500) n = 250;
      }
      n += r->data->numRects;
      RegionData* d = reallocData(r->data, n);
      if (!d) return regionBreak(r);
      r->data = d;
    }
    return true;
  }

  bool regionCopy(Region* dst, const Region* src) {
    if (dst == src) return true;
    dst->extents = src->extents;
    // Without an owned block the extents and the pointer are the whole region. The shared blocks
    // can be pointed to by many regions, and a broken source makes dst broken too.
    if (!owned(src)) {
      freeData(dst);
      dst->data = src->data;
      return true;
    }
    // An existing block is reused if it has enough capacity; its old contents are not needed, so a
    // new one is allocated rather than resized.
    if (!owned(dst) || dst->data->size < src->data->numRects) {
      freeData(dst);
      dst->data = allocData(src->data->numRects);
      if (!dst->data) return regionBreak(dst);
    }
    dst->data->numRects = src->data->numRects;
    memmove(dst->data->boxes(), src->data->boxes(),
            static_cast<size_t>(src->data->numRects) * sizeof(RegionBox));
    return true;
  }

  void regionSetExtents(Region* r) {
    if (!r->data) return;
    if (r->data->size == 0 || r->data->numRects == 0) {
      collapseExtents(r);
      return;
    }
    const RegionBox* box = r->data->boxes();
    const RegionBox* last = box + r->data->numRects - 1;
    // Band order puts the top edge in the first box and the bottom edge in the last. Only the left
    // and right edges need the scan over all boxes.
    r->extents.x1 = box->x1;
    r->extents.y1 = box->y1;
    r->extents.x2 = last->x2;
    r->extents.y2 = last->y2;
    for (; box <= last; box++) {
      if (box->x1 < r->extents.x1) r->extents.x1 = box->x1;
      if (box->x2 > r->extents.x2) r->extents.x2 = box->x2;
    }
  }

  // Appends one box, growing the block; false when the region broke.
  inline bool addBox(Region* r, int x1, int y1, int x2, int y2) {
    // Needs a non-null data. The empty block has 0 of 0 places used, so the first append to it
    // allocates and never writes to the shared block.
    if (r->data->numRects == r->data->size && !regionGrow(r, 1)) return false;
    r->data->boxes()[r->data->numRects++] =
      RegionBox{static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
    return true;
  }

  // Merges the band starting at curStart into the one before it when they
  // touch and have the same edges. Returns the start of the last band.
  int64_t regionCoalesce(Region* r, int64_t prevStart, int64_t curStart) {
    int64_t n = curStart - prevStart;
    // No band before this one, or a different number of boxes, rules out a merge. If the current
    // band added no boxes, curStart is returned and the next band finds nothing before it to merge
    // with.
    if (n == 0 || n != r->data->numRects - curStart) return curStart;
    RegionBox* prev = r->data->boxes() + prevStart;
    RegionBox* cur = r->data->boxes() + curStart;
    if (prev->y2 != cur->y1) return curStart;
    int16_t y2 = cur->y2;
    for (int64_t i = 0; i < n; i++)
      if (prev[i].x1 != cur[i].x1 || prev[i].x2 != cur[i].x2) return curStart;
    // Stretching the earlier band and dropping the later one keeps one form for each area: bands 0
    // to 5 and 5 to 9 with the same spans become one band 0 to 9.
    for (int64_t i = 0; i < n; i++) prev[i].y2 = y2;
    r->data->numRects -= n;
    return prevStart;
  }

  bool appendBand(Region* r, const RegionBox* b, const RegionBox* end, int y1, int y2) {
    for (; b != end; b++)
      if (!addBox(r, b->x1, y1, b->x2, y2)) return false;
    return true;
  }

  typedef bool (*BandFn)(Region* r, const RegionBox* r1, const RegionBox* r1End,
                         const RegionBox* r2, const RegionBox* r2End, int y1, int y2);

  // Both bands must have at least one box. x1 and x2 hold the span being built, which is written
  // out only when the next box starts beyond it.
  bool unionBand(Region* r, const RegionBox* r1, const RegionBox* r1End,
                 const RegionBox* r2, const RegionBox* r2End, int y1, int y2) {
    int x1, x2;
    if (r1->x1 < r2->x1) {
      x1 = r1->x1; x2 = r1->x2; r1++;
    } else {
      x1 = r2->x1; x2 = r2->x2; r2++;
    }
    auto merge = [&](const RegionBox*& b) {
      // Touching spans join as well: 0 to 10 followed by 10 to 20 gives 0 to 20. Without this,
      // equal areas could end up with different boxes.
      if (b->x1 <= x2) {
        if (x2 < b->x2) x2 = b->x2;
      } else {
        if (!addBox(r, x1, y1, x2, y2)) return false;
        x1 = b->x1;
        x2 = b->x2;
      }
      b++;
      return true;
    };
    while (r1 != r1End && r2 != r2End) {
      if (!(r1->x1 < r2->x1 ? merge(r1) : merge(r2))) return false;
    }
    while (r1 != r1End)
      if (!merge(r1)) return false;
    while (r2 != r2End)
      if (!merge(r2)) return false;
    // The last span is still pending when both inputs run out.
    return addBox(r, x1, y1, x2, y2);
  }

  bool intersectBand(Region* r, const RegionBox* r1, const RegionBox* r1End,
                     const RegionBox* r2, const RegionBox* r2End, int y1, int y2) {
    do {
      int x1 = r1->x1 > r2->x1 ? r1->x1 : r2->x1;
      int x2 = r1->x2 < r2->x2 ? r1->x2 : r2->x2;
      if (x1 < x2 && !addBox(r, x1, y1, x2, y2)) return false;
      // The box that ends first can meet nothing further right, so it is passed; both move on when
      // they end together. With 0 to 10 and 5 to 20, the span 5 to 10 is written and only r1
      // advances.
      if (r1->x2 == x2) r1++;
      if (r2->x2 == x2) r2++;
    } while (r1 != r1End && r2 != r2End);
    return true;
  }

  bool subtractBand(Region* r, const RegionBox* r1, const RegionBox* r1End,
                    const RegionBox* r2, const RegionBox* r2End, int y1, int y2) {
    // Left edge of the part of r1's box not yet decided. Taking 5 to 8 from 0 to 20 writes 0 to 5,
    // moves the fence to 8, and the loop after this one writes 8 to 20.
    int fence = r1->x1;
    // The subtrahend box covers the fence: move it past the box.
    auto passFence = [&]() {
      fence = r2->x2;
      if (fence >= r1->x2) {
        // The minuend box is used up, but r2 stays where it is because it may also cover the start
        // of the next box.
        r1++;
        if (r1 != r1End) fence = r1->x1;
      } else {
        r2++;
      }
    };
    do {
      if (r2->x2 <= fence) {
        r2++;
      } else if (r2->x1 <= fence) {
        passFence();
      } else if (r2->x1 < r1->x2) {
        if (!addBox(r, fence, y1, r2->x1, y2)) return false;
        passFence();
      } else {
        // The subtrahend box starts at or beyond the end of r1's box, so what remains of that box
        // is kept whole.
        if (r1->x2 > fence && !addBox(r, fence, y1, r1->x2, y2)) return false;
        r1++;
        if (r1 != r1End) fence = r1->x1;
      }
    } while (r1 != r1End && r2 != r2End);
    while (r1 != r1End) {
      if (!addBox(r, fence, y1, r1->x2, y2)) return false;
      r1++;
      if (r1 != r1End) fence = r1->x1;
    }
    return true;
  }

  // Adds box to r in place when it lies wholly below r's extents, as
  // damage reported from top to bottom does: it becomes r's last band, or
  // lengthens the last band when that is the same single span touching it.
  bool appendBelow(Region* r, const RegionBox& box) {
    // The caller has ruled out an empty r, so boxes[n - 1] exists. Adding 0,10 to 10,20 to the
    // lone box 0,0 to 10,10 only moves the extents' bottom to 20 and needs no block.
    RegionBox& ext = r->extents;
    if (!r->data) {
      if (box.x1 == ext.x1 && box.x2 == ext.x2 && box.y1 == ext.y2) {
        ext.y2 = box.y2;
        return true;
      }
      if (!regionGrow(r, 1)) return false;
    } else {
      RegionBox* boxes = r->data->boxes();
      int64_t n = r->data->numRects;
      RegionBox& last = boxes[n - 1];
      // The last band has one box if the box before it starts at another y1. A band with several
      // boxes must not be lengthened through its last box alone.
      bool single = n == 1 || boxes[n - 2].y1 != last.y1;
      if (single && last.x1 == box.x1 && last.x2 == box.x2 && last.y2 == box.y1) {
        last.y2 = box.y2;
        ext.y2 = box.y2;
        return true;
      }
    }
    if (!addBox(r, box.x1, box.y1, box.x2, box.y2)) return false;
    ext = RegionBox{std::min(ext.x1, box.x1), ext.y1, std::max(ext.x2, box.x2), box.y2};
    return true;
  }

  // b must not equal end. Boxes with the same y1 form a band, so the first different y1 ends it.
  const RegionBox* bandEnd(const RegionBox* b, const RegionBox* end) {
    const RegionBox* e = b + 1;
    while (e != end && e->y1 == b->y1) e++;
    return e;
  }

  // The band engine shared by union, intersection and subtraction.
  bool regionOp(Region* result, const Region* a, const Region* b, BandFn fn,
                bool appendA, bool appendB) {
    if (isBroken(a) || isBroken(b)) return regionBreak(result);

    // The box pointers and counts are taken before result changes, since result may be one of the
    // inputs and its data pointer is replaced below.
    const RegionBox* r1 = a->rects();
    int64_t n1 = countOf(a);
    const RegionBox* r1End = r1 + n1;
    const RegionBox* r2 = b->rects();
    int64_t n2 = countOf(b);
    const RegionBox* r2End = r2 + n2;

    // The inputs' boxes must stay readable while the result is built.
    RegionData* setAside = nullptr;
    if ((result == a && n1 > 1) || (result == b && n2 > 1)) {
      setAside = result->data;
      result->data = spare.take();
    }
    if (owned(result))
      result->data->numRects = 0;
    else
      result->data = emptyData;

    // A first guess at the space needed, to save reallocations; addBox still grows the block if
    // the result turns out larger.
    int64_t need = 2 * (n1 > n2 ? n1 : n2);
    bool ok = true;
    if (need > result->data->size)
      ok = regionGrow(result, need - result->data->numRects);

    // From here on ybot is the y down to which the inputs have been dealt with. It starts at the
    // top of the higher input.
    int ybot = r1->y1 < r2->y1 ? r1->y1 : r2->y1;
    int64_t prevBand = 0;
    // Each band goes through here so that it is compared with the one before it. The start index
    // must be read before add() appends, or the new band could not be found.
    auto emit = [&](auto add) {
      int64_t curBand = result->data->numRects;
      if (!add()) return false;
      prevBand = regionCoalesce(result, prevBand, curBand);
      return true;
    };

    // The part of a band above the other region's band, kept when its
    // region's lone bands are.
    auto appendAbove = [&](const RegionBox* r, const RegionBox* rBandEnd, int otherTop, bool append) {
      if (!append) return true;
      int top = r->y1 > ybot ? r->y1 : ybot;
      int bot = r->y2 < otherTop ? r->y2 : otherTop;
      // Nothing is left above when earlier passes already reached the other band: with a band 0 to
      // 20 against bands 0 to 10 and 10 to 20, the second pass has top and bot both 10.
      if (top == bot) return true;
      return emit([&] { return appendBand(result, r, rBandEnd, top, bot); });
    };

    // Each pass handles the part of one band above the other, then the part they share. The union
    // of 0,0 to 10,10 and 5,5 to 15,15 gives 0 to 10 for y 0 to 5, then 0 to 15 for y 5 to 10;
    // appendRest adds 5 to 15 for y 10 to 15.
    while (ok && r1 != r1End && r2 != r2End) {
      const RegionBox* r1BandEnd = bandEnd(r1, r1End);
      const RegionBox* r2BandEnd = bandEnd(r2, r2End);
      int r1y1 = r1->y1, r2y1 = r2->y1;
      int ytop = r1y1;
      if (r1y1 < r2y1) {
        ok = appendAbove(r1, r1BandEnd, r2y1, appendA);
        ytop = r2y1;
      } else if (r2y1 < r1y1) {
        ok = appendAbove(r2, r2BandEnd, r1y1, appendB);
      }
      if (!ok) break;
      // The shared part ends where the first of the two bands ends. For bands 0 to 10 and 20 to 30
      // ybot is 10 and ytop 20, so there is no shared part and fn is not called.
      ybot = r1->y2 < r2->y2 ? r1->y2 : r2->y2;
      if (ybot > ytop)
        ok = emit([&] { return fn(result, r1, r1BandEnd, r2, r2BandEnd, ytop, ybot); });
      // Only a band that ends at ybot is finished; the other stays and is cut at ybot in the next
      // pass.
      if (r1->y2 == ybot) r1 = r1BandEnd;
      if (r2->y2 == ybot) r2 = r2BandEnd;
    }

    auto appendRest = [&](const RegionBox* r, const RegionBox* rEnd) {
      const RegionBox* rBandEnd = bandEnd(r, rEnd);
      // The first band left over may be partly used already, so it is trimmed and may merge with
      // the band before it. Those after it are copied unchanged, as they were already separate
      // bands in the input.
      int top = r->y1 > ybot ? r->y1 : ybot;
      if (!emit([&] { return appendBand(result, r, rBandEnd, top, r->y2); })) return false;
      for (const RegionBox* x = rBandEnd; x != rEnd; x++)
        if (!addBox(result, x->x1, x->y1, x->x2, x->y2)) return false;
      return true;
    };
    if (ok && r1 != r1End && appendA)
      ok = appendRest(r1, r1End);
    else if (ok && r2 != r2End && appendB)
      ok = appendRest(r2, r2End);

    // The sweep has read the inputs for the last time, so the block set aside can go back for
    // reuse.
    spare.give(setAside);
    if (!ok) return regionBreak(result);

    int64_t n = result->data->numRects;
    if (n == 0) {
      spare.give(result->data);
      result->data = emptyData;
    } else if (n == 1) {
      // The box must be copied out before its block is given away, since give() may free it.
      result->extents = result->data->boxes()[0];
      spare.give(result->data);
      result->data = nullptr;
    } else if (n < (result->data->size >> 1) && result->data->size > 50) {
      // A failed shrink keeps the larger block.
      RegionData* d = reallocData(result->data, n);
      if (d) result->data = d;
    }
    return true;
  }

}

namespace rfb {

  // Values beyond 16 bits stick to the limit: 40000 becomes 32767. A rectangle wholly past it gets
  // zero width or height, which reset() turns into an empty region.
  RegionBox Region::clampRect(const Rect& r) {
    return RegionBox{clamp16(r.tl.x), clamp16(r.tl.y), clamp16(r.br.x), clamp16(r.br.y)};
  }

  Region::Region() : extents{0, 0, 0, 0}, data(emptyData), readIndex(-1) {}

  Region::Region(const Rect& r) : extents{0, 0, 0, 0}, data(emptyData), readIndex(-1) {
    reset(clampRect(r));
  }

  Region::Region(const Region& other) : extents{0, 0, 0, 0}, data(emptyData), readIndex(-1) {
    regionCopy(this, &other);
  }

  Region::Region(const Region& other, int grid)
    : extents{0, 0, 0, 0}, data(emptyData), readIndex(-1) {
    if (grid <= 0) {
      regionCopy(this, &other);
      return;
    }
    // Rounds down for negative values too, where plain division would round towards zero. With
    // grid 8, a span 3 to 13 becomes 0 to 16, and -3 becomes -8.
    auto floorTo = [grid](int v) { return v >= 0 ? v / grid * grid : -((-v + grid - 1) / grid) * grid; };
    const RegionBox* b = other.rects();
    int n = other.is_empty() ? 0 : other.numRects();
    for (int i = 0; i < n; i++) {
      Rect r(floorTo(b[i].x1), floorTo(b[i].y1),
             floorTo(b[i].x2 + grid - 1), floorTo(b[i].y2 + grid - 1));
      Region box(r);
      // Rounded boxes may overlap, so they are joined by union and not simply appended.
      regionUnion(this, this, &box);
    }
  }

  Region::~Region() { freeData(this); }

  Region& Region::operator=(const Region& other) {
    regionCopy(this, &other);
    return *this;
  }

  bool Region::isBroken() const { return data == brokenData; }

  // Comparing box by box is enough when both regions are in banded, merged form, because an area
  // then has only one list of boxes.
  bool Region::equals(const Region& other) const {
    if (!(extents == other.extents)) return false;
    if (numRects() != other.numRects()) return false;
    const RegionBox* a = rects();
    const RegionBox* b = other.rects();
    for (int i = 0; i < numRects(); i++)
      if (!(a[i] == b[i])) return false;
    return true;
  }

  // box may be null. When set on success, it points into this region, so it is valid only until
  // the region changes.
  bool Region::contains(const Point& p, const RegionBox** box) const {
    if (is_empty() || p.x < extents.x1 || p.x >= extents.x2 ||
        p.y < extents.y1 || p.y >= extents.y2)
      return false;
    if (!data) {
      if (box) *box = &extents;
      return true;
    }
    const RegionBox* b = data->boxes();
    const RegionBox* end = b + data->numRects;
    for (; b != end; b++) {
      if (p.y >= b->y2) continue;
      // Boxes are in band order, so once p is above or left of the current one, no later box can
      // hold it.
      if (p.y < b->y1 || p.x < b->x1) return false;
      if (p.x >= b->x2) continue;
      if (box) *box = b;
      return true;
    }
    return false;
  }

  plat::DString Region::debugString() const {
    plat::DString text;
    char buf[64];
    // All calls share buf, so a result must be used before the next call. Four 16-bit numbers and
    // their separators take at most 30 characters.
    auto print = [&buf](const RegionBox& b) {
      buf[0] = '\0';  // formatTo64 appends
      return plat::formatTo64(buf, "%d,%d to %d,%d", b.x1, b.y1, b.x2, b.y2);
    };
    int n = is_empty() ? 0 : numRects();
    text.appendFormat("num rects %3d extents %s\n", n, print(extents));
    for (int i = 0; i < n; i++) text.appendFormat("    rect %s\n", print(rects()[i]));
    return text;
  }

  // Keeps an owned block for later use. A broken region becomes an ordinary empty one.
  void Region::clear() {
    collapseExtents(this);
    if (owned(this))
      data->numRects = 0;
    else
      data = emptyData;
  }

  void Region::reset(const RegionBox& box) {
    if (box.x1 >= box.x2 || box.y1 >= box.y2) {
      clear();
      return;
    }
    // Copied before the block is freed, because box may refer to an entry in that block.
    extents = box;
    freeData(this);
    data = nullptr;
  }

  bool Region::setUnion(const Region& a, const Region& b) { return regionUnion(this, &a, &b); }
  bool Region::setIntersect(const Region& a, const Region& b) { return regionIntersect(this, &a, &b); }
  bool Region::setSubtract(const Region& a, const Region& b) { return regionSubtract(this, &a, &b); }
  void Region::translate(const Point& d) { regionTranslate(this, d.x, d.y); }

  // The boxes are stored as given, so they must already be in band order and ext must be their
  // exact bounds. For a count of 1 only ext is used.
  void Region::setRects(const RegionBox& ext, int count, const RegionBox* boxes) {
    if (count <= 0) {
      clear();
      return;
    }
    if (count == 1) {
      reset(ext);
      return;
    }
    if (!owned(this) || data->size < count) {
      freeData(this);
      data = allocData(count);
      if (!data) {
        fputs("failed to re-allocate data", stderr);
        regionBreak(this);
        return;
      }
    }
    memcpy(data->boxes(), boxes, static_cast<size_t>(count) * sizeof(RegionBox));
    data->numRects = count;
    extents = ext;
  }

  void Region::setFromRects(const std::vector<Rect>& list) {
    clear();
    for (const Rect& r : list) {
      Region box(r);
      regionUnion(this, this, &box);
    }
  }

  // Writes the count and the extents, then the boxes only if there are two or more, as a single
  // box equals the extents. One box takes 10 bytes and three take 34.
  void Region::write(rdr::OutStream* os) const {
    int n = is_empty() ? 0 : numRects();
    os->writeU16(static_cast<uint16_t>(n));
    os->writeS16(extents.x1);
    os->writeS16(extents.y1);
    os->writeS16(extents.x2);
    os->writeS16(extents.y2);
    if (n < 2) return;
    for (const RegionBox* b = rects(); b != rects() + n; b++) {
      os->writeS16(b->x1);
      os->writeS16(b->y1);
      os->writeS16(b->x2);
      os->writeS16(b->y2);
    }
  }

  void Region::read(rdr::InStream* is) {
    // A negative readIndex means the header is still to be read. If reading a box exits by an
    // exception, readIndex keeps its place and the next call carries on from that box.
    if (readIndex < 0) {
      int n = is->readU16();
      RegionBox e;
      e.x1 = is->readS16();
      e.y1 = is->readS16();
      e.x2 = is->readS16();
      e.y2 = is->readS16();
      is->setCheckpoint();
      extents = e;
      if (n == 0) {
        freeData(this);
        data = emptyData;
        return;
      }
      if (n == 1) {
        freeData(this);
        data = nullptr;
        return;
      }
      if (!owned(this) || data->size < n) {
        freeData(this);
        data = allocData(n);
        if (!data) {
          data = emptyData;
          collapseExtents(this);
          throw plat::Exception("failed to allocate region buffer");
        }
      }
      // The count is set before the boxes arrive, so the region must not be used until readIndex
      // is back at -1.
      data->numRects = n;
      readIndex = 0;
    }
    while (readIndex < data->numRects) {
      RegionBox b;
      b.x1 = is->readS16();
      b.y1 = is->readS16();
      b.x2 = is->readS16();
      b.y2 = is->readS16();
      is->setCheckpoint();
      data->boxes()[readIndex++] = b;
    }
    readIndex = -1;
  }

  // Returns 0 if r lies wholly inside, 1 if wholly outside and 2 if partly inside. x and y mark
  // the first point of r not yet accounted for; the walk stops once both a covered and an
  // uncovered part are known.
  int regionRectIn(const Region& region, const RegionBox& r) {
    enum { In = 0, Out = 1, Part = 2 };
    if (region.is_empty() || !extentsOverlap(region.extents, r)) return Out;
    if (!region.data) return subsumes(region.extents, r) ? In : Part;

    bool partIn = false, partOut = false;
    int x = r.x1, y = r.y1;
    const RegionBox* b = region.data->boxes();
    const RegionBox* end = b + region.data->numRects;
    for (; b != end; b++) {
      if (b->y2 <= y) continue;  // band above what is left of r
      if (b->y1 > y) {
        partOut = true;  // a gap above this band
        if (partIn || b->y1 >= r.y2) break;
        y = b->y1;
      }
      if (b->x2 <= x) continue;  // left of what is left of r's row
      if (b->x1 > x) {
        partOut = true;
        if (partIn) break;
      }
      if (b->x1 < r.x2) {
        partIn = true;
        if (partOut) break;
      }
      if (b->x2 >= r.x2) {
        // This band covers r's row to the right edge: go to the next one.
        y = b->y2;
        if (y >= r.y2) break;
        x = r.x1;
      } else {
        // The gap right of this box is outside the region.
        partOut = true;
        break;
      }
    }
    // Stopping short of r's bottom edge means the last rows are uncovered. For boxes 0,0 to 10,10
    // and 0,10 to 20,20, the box 2,5 to 8,15 moves y to 10 and then 20, so it is inside.
    if (partIn) return (partOut || y < r.y2) ? Part : In;
    return Out;
  }

  // The rectangles must already be in band order and fit in 16 bits: they are narrowed without
  // clamping, and regionSetExtents takes top and bottom from the first and last.
  void regionInitRects(Region* region, int count, const Rect* rects) {
    if (count <= 0) {
      region->clear();
      return;
    }
    RegionData* d = allocData(count);
    freeData(region);
    if (!d) {
      regionBreak(region);
      return;
    }
    for (int i = 0; i < count; i++)
      d->boxes()[i] = RegionBox{static_cast<int16_t>(rects[i].tl.x), static_cast<int16_t>(rects[i].tl.y),
                                static_cast<int16_t>(rects[i].br.x), static_cast<int16_t>(rects[i].br.y)};
    d->numRects = count;
    region->data = d;
    regionSetExtents(region);
  }

  bool regionUnion(Region* result, const Region* a, const Region* b) {
    if (a == b) return regionCopy(result, a);
    if (isNil(a)) {
      if (isBroken(a)) return regionBreak(result);
      return regionCopy(result, b);
    }
    if (isNil(b)) {
      if (isBroken(b)) return regionBreak(result);
      return regionCopy(result, a);
    }
    if (!a->data && subsumes(a->extents, b->extents)) return regionCopy(result, a);
    if (!b->data && subsumes(b->extents, a->extents)) return regionCopy(result, b);
    if (result == a && !b->data && b->extents.y1 >= a->extents.y2)
      return appendBelow(result, b->extents);

    // Worked out before regionOp runs, because result may be a or b and its extents may be
    // overwritten there.
    RegionBox ext{std::min(a->extents.x1, b->extents.x1), std::min(a->extents.y1, b->extents.y1),
                  std::max(a->extents.x2, b->extents.x2), std::max(a->extents.y2, b->extents.y2)};
    if (!regionOp(result, a, b, unionBand, true, true)) return false;
    result->extents = ext;
    return true;
  }

  bool regionIntersect(Region* result, const Region* a, const Region* b) {
    if (isNil(a) || isNil(b) || !extentsOverlap(a->extents, b->extents)) {
      freeData(result);
      collapseExtents(result);
      if (isBroken(a) || isBroken(b)) {
        result->data = brokenData;
        return false;
      }
      result->data = emptyData;
      return true;
    }
    if (!a->data && !b->data) {
      RegionBox e{std::max(a->extents.x1, b->extents.x1), std::max(a->extents.y1, b->extents.y1),
                  std::min(a->extents.x2, b->extents.x2), std::min(a->extents.y2, b->extents.y2)};
      freeData(result);
      result->extents = e;
      result->data = nullptr;
      return true;
    }
    // When a single box covers the whole of the other region, the other region is the answer and
    // no sweep is needed.
    if (!b->data && subsumes(b->extents, a->extents)) return regionCopy(result, a);
    if (!a->data && subsumes(a->extents, b->extents)) return regionCopy(result, b);
    if (a == b) return regionCopy(result, b);
    if (!regionOp(result, a, b, intersectBand, false, false)) return false;
    regionSetExtents(result);
    return true;
  }

  // The band flags passed to regionOp keep the minuend's lone bands and drop the subtrahend's. The
  // extents are measured afterwards, since removing an area can shrink them on any side.
  bool regionSubtract(Region* result, const Region* minuend, const Region* subtrahend) {
    if (isNil(minuend) || isNil(subtrahend) || !extentsOverlap(minuend->extents, subtrahend->extents)) {
      if (isBroken(subtrahend)) return regionBreak(result);
      return regionCopy(result, minuend);
    }
    if (minuend == subtrahend) {
      freeData(result);
      collapseExtents(result);
      result->data = emptyData;
      return true;
    }
    if (!regionOp(result, minuend, subtrahend, subtractBand, true, false)) return false;
    regionSetExtents(result);
    return true;
  }

  void regionTranslate(Region* region, int dx, int dy) {
    RegionBox& e = region->extents;
    // Added up as int, so that a move past the 16-bit range shows before the values are narrowed.
    int x1 = e.x1 + dx, y1 = e.y1 + dy, x2 = e.x2 + dx, y2 = e.y2 + dy;
    e.x1 = static_cast<int16_t>(x1);
    e.y1 = static_cast<int16_t>(y1);
    e.x2 = static_cast<int16_t>(x2);
    e.y2 = static_cast<int16_t>(y2);
    int n = region->data ? static_cast<int>(region->data->numRects) : 0;
    RegionBox* boxes = region->data ? region->data->boxes() : nullptr;

    // The extents enclose all boxes, so if they fit after the move, each box fits too and needs no
    // clipping.
    if (x1 >= minShort && y1 >= minShort && x2 <= maxShort && y2 <= maxShort) {
      for (int i = 0; i < n; i++) {
        boxes[i].x1 = static_cast<int16_t>(boxes[i].x1 + dx);
        boxes[i].y1 = static_cast<int16_t>(boxes[i].y1 + dy);
        boxes[i].x2 = static_cast<int16_t>(boxes[i].x2 + dx);
        boxes[i].y2 = static_cast<int16_t>(boxes[i].y2 + dy);
      }
      return;
    }
    if (x2 < minShort || y2 < minShort || x1 > maxShort || y1 > maxShort) {
      collapseExtents(region);
      freeData(region);
      region->data = emptyData;
      return;
    }
    // One end at most can be out of range, because a span between two 16-bit values is no wider
    // than the range itself. A box 32000 to 32500 moved by 500 becomes 32500 to 32767.
    auto clip = [](int& lo, int& hi) {
      if (lo < minShort)
        lo = minShort;
      else if (hi > maxShort)
        hi = maxShort;
    };
    clip(x1, x2);
    clip(y1, y2);
    e = RegionBox{static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                  static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
    if (n == 0) return;

    // Kept boxes are packed towards the front of the same block. out never gets ahead of the box
    // being read, so no unread box is overwritten.
    RegionBox* out = boxes;
    for (int i = 0; i < n; i++) {
      int bx1 = boxes[i].x1 + dx, by1 = boxes[i].y1 + dy;
      int bx2 = boxes[i].x2 + dx, by2 = boxes[i].y2 + dy;
      if (bx2 <= minShort || by2 <= minShort || bx1 >= maxShort || by1 >= maxShort) continue;
      clip(bx1, bx2);
      clip(by1, by2);
      *out++ = RegionBox{static_cast<int16_t>(bx1), static_cast<int16_t>(by1),
                         static_cast<int16_t>(bx2), static_cast<int16_t>(by2)};
    }
    int64_t kept = out - boxes;
    if (kept == n) return;
    region->data->numRects = kept;
    if (kept == 0) {
      // Every box fell outside the 16-bit plane.
      freeData(region);
      region->data = emptyData;
      collapseExtents(region);
    } else if (kept == 1) {
      // Copied before the block that holds it is freed.
      e = boxes[0];
      freeData(region);
      region->data = nullptr;
    } else {
      regionSetExtents(region);
    }
  }

}
