/*
 * Exercises regions, sets of pixels kept as boxes sorted into horizontal bands, through union,
 * intersection, subtraction, translation and their stream form. Most tests build a region from
 * rectangles, combine it and compare the list of boxes, so they fix the exact banded form and not
 * just the covered area. A randomised test checks the same operations against a plain bitmap.
 * Others cover storage reuse, 16-bit coordinate limits and a read that is interrupted and resumed.
 */
#include "lib2/rfb/Region.h"

#include "lib1/plat/DString.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/CircularInStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rfb::Point;
using rfb::Rect;
using rfb::Region;

namespace {

  // Returns early for an empty region, so that no box is asked for when there is none.
  std::vector<Rect> boxes(const Region& r) {
    std::vector<Rect> out;
    if (r.is_empty()) return out;
    for (int i = 0; i < r.numRects(); i++) out.push_back(r.rect(i));
    return out;
  }

  // Adds one rectangle at a time with the result also serving as an input, so it relies on
  // setUnion coping with that aliasing.
  Region of(std::initializer_list<Rect> rects) {
    Region r;
    for (const Rect& x : rects) r.setUnion(r, Region(x));
    return r;
  }

}

TEST(Region, UnionMergesTouchingAndCoalescesBands) {
  // Boxes that touch side by side become one, and stacked bands with equal x spans join. The
  // offset overlap needs three bands, split at y = 5 and y = 10, because the x span changes at
  // each.
  struct Case {
    Rect a, b;
    std::vector<Rect> expected;
  } cases[] = {
    {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), {Rect(0, 0, 20, 10)}},
    {Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), {Rect(0, 0, 10, 20)}},
    {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15),
     {Rect(0, 0, 10, 5), Rect(0, 5, 15, 10), Rect(5, 10, 15, 15)}},
    {Rect(0, 0, 4, 4), Rect(8, 0, 12, 4), {Rect(0, 0, 4, 4), Rect(8, 0, 12, 4)}},
  };
  for (const Case& c : cases) {
    Region r;
    EXPECT_TRUE(r.setUnion(Region(c.a), Region(c.b)));
    EXPECT_EQ(c.expected, boxes(r));
    // Both inputs are non-empty, so the smallest and largest corners give the exact bound.
    Rect bound(std::min(c.a.tl.x, c.b.tl.x), std::min(c.a.tl.y, c.b.tl.y),
               std::max(c.a.br.x, c.b.br.x), std::max(c.a.br.y, c.b.br.y));
    EXPECT_EQ(bound, r.getBoundingRect());
  }
}

TEST(Region, InPlaceUnionsBelowMatchTheGeneralUnion) {
  // Rows added top to bottom into the same region, as damage arrives:
  // the result equals the union of fresh regions, banded and coalesced.
  struct Case {
    const char* what;
    // Each row starts at or below the end of the one before it.
    std::vector<Rect> rows;
    // Bands join only when they touch and have the same x spans. Two rows of 8 to 40 become one
    // box from y = 16 to 48, but a row under just the left box of a two-box band stays separate.
    std::vector<Rect> expected;
  } cases[] = {
    {"rows of one width", {Rect(0, 0, 64, 16), Rect(0, 16, 64, 32), Rect(0, 32, 64, 40)},
     {Rect(0, 0, 64, 40)}},
    {"a gap", {Rect(0, 0, 64, 16), Rect(0, 20, 64, 30)}, {Rect(0, 0, 64, 16), Rect(0, 20, 64, 30)}},
    {"a narrower row, then the width again",
     {Rect(0, 0, 64, 16), Rect(8, 16, 40, 32), Rect(8, 32, 40, 48), Rect(0, 48, 64, 50)},
     {Rect(0, 0, 64, 16), Rect(8, 16, 40, 48), Rect(0, 48, 64, 50)}},
    {"below a two-box band", {Rect(0, 0, 4, 4), Rect(8, 0, 12, 4), Rect(0, 4, 4, 8)},
     {Rect(0, 0, 4, 4), Rect(8, 0, 12, 4), Rect(0, 4, 4, 8)}},
    {"wider, left of the extents", {Rect(10, 0, 20, 2), Rect(0, 2, 30, 3)},
     {Rect(10, 0, 20, 2), Rect(0, 2, 30, 3)}},
  };
  for (const Case& c : cases) {
    Region inPlace, general;
    for (const Rect& r : c.rows) {
      ASSERT_TRUE(inPlace.setUnion(inPlace, Region(r)));
      // Working from a copy keeps this union's output distinct from its inputs, which makes it the
      // reference for the in-place one.
      Region before = general;
      ASSERT_TRUE(general.setUnion(before, Region(r)));
    }
    EXPECT_EQ(c.expected, boxes(inPlace)) << c.what;
    EXPECT_TRUE(inPlace.equals(general)) << c.what;
    EXPECT_EQ(general.getBoundingRect(), inPlace.getBoundingRect()) << c.what;
  }
}

TEST(Region, SubtractAndIntersect) {
  Region r;
  r.setSubtract(Region(Rect(0, 0, 10, 10)), Region(Rect(5, 5, 15, 15)));
  // The lower band loses x from 5 to 10. The upper band still reaches x = 10, so the bounding
  // rectangle does not shrink.
  EXPECT_EQ((std::vector<Rect>{Rect(0, 0, 10, 5), Rect(0, 5, 5, 10)}), boxes(r));
  EXPECT_EQ(Rect(0, 0, 10, 10), r.getBoundingRect());

  // A hole in the middle splits the band into left and right pieces.
  r.setSubtract(Region(Rect(0, 0, 30, 30)), Region(Rect(10, 10, 20, 20)));
  EXPECT_EQ((std::vector<Rect>{Rect(0, 0, 30, 10), Rect(0, 10, 10, 20), Rect(20, 10, 30, 20),
                               Rect(0, 20, 30, 30)}),
            boxes(r));

  Region ring = r;
  // The window cuts across the hole: y 5 to 10 is solid, while y 10 to 15 keeps the pieces to the
  // left and right of it.
  r.setIntersect(ring, Region(Rect(5, 5, 25, 15)));
  EXPECT_EQ((std::vector<Rect>{Rect(5, 5, 25, 10), Rect(5, 10, 10, 15), Rect(20, 10, 25, 15)}),
            boxes(r));
  EXPECT_EQ(Rect(5, 5, 25, 15), r.getBoundingRect());

  // Disjoint: empty, extents collapsed at the result's own top-left.
  Region d(Rect(100, 100, 110, 110));
  d.setIntersect(Region(Rect(0, 0, 10, 10)), Region(Rect(20, 20, 30, 30)));
  EXPECT_TRUE(d.is_empty());
  // The expected corner comes from the old contents of d, not from either operand.
  EXPECT_EQ(Rect(100, 100, 100, 100), d.getBoundingRect());

  // Subtracting a region from itself, and the result aliasing an input.
  r = ring;
  r.setSubtract(r, r);
  EXPECT_TRUE(r.is_empty());
  r = ring;
  r.setSubtract(r, Region(Rect(0, 0, 30, 10)));
  // Removing the top band has to raise the upper bound to y = 10; the three remaining boxes keep
  // their shape.
  EXPECT_EQ(Rect(0, 10, 30, 30), r.getBoundingRect());
  EXPECT_EQ(3, r.numRects());
}

TEST(Region, RandomOperationsMatchAPixelModel) {
  // Cross-checks the band engine against a bitmap for many overlapping shapes.
  const int size = 24;
  unsigned seed = 12345;
  // Returns a value from 0 to n - 1, so n must be positive. The state is unsigned, which makes its
  // overflow well defined, and the result comes from the higher bits.
  auto next = [&seed](int n) { seed = seed * 1103515245 + 12345; return static_cast<int>((seed >> 16) % n); };
  // Draws the same four rectangles into a region and into a bitmap, which must first be cleared
  // because the caller's array is uninitialised.
  auto randomRegion = [&](bool model[size][size]) {
    Region r;
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) model[y][x] = false;
    for (int i = 0; i < 4; i++) {
      int x = next(size), y = next(size);
      // Width and height are at least 1 and the far edges at most 24: x = 23 leaves next(1), which
      // is 0, and a right edge of 24. As x stays below size, next never gets a zero range.
      Rect rect(x, y, x + 1 + next(size - x), y + 1 + next(size - y));
      r.setUnion(r, Region(rect));
      for (int py = rect.tl.y; py < rect.br.y; py++)
        for (int px = rect.tl.x; px < rect.br.x; px++) model[py][px] = true;
    }
    return r;
  };
  for (int round = 0; round < 300; round++) {
    bool ma[size][size], mb[size][size];
    Region a = randomRegion(ma), b = randomRegion(mb);
    Region u, i, s;
    u.setUnion(a, b);
    i.setIntersect(a, b);
    s.setSubtract(a, b);
    for (const Region* r : {&u, &i, &s}) {
      // Banded form: sorted, same-band boxes share y, no touching in a band.
      const rfb::RegionBox* bx = r->rects();
      for (int k = 1; !r->is_empty() && k < r->numRects(); k++) {
        const rfb::RegionBox &p = bx[k - 1], &c = bx[k];
        if (p.y1 == c.y1) {
          ASSERT_EQ(p.y2, c.y2);
          // Strictly less, because boxes that touch within a band should have been merged into
          // one.
          ASSERT_LT(p.x2, c.x1);
        } else {
          // Bands may touch, since neighbouring bands with different x spans remain separate.
          ASSERT_LE(p.y2, c.y1);
        }
      }
    }
    // Where a random box lies relative to a.
    int x = next(size), y = next(size);
    // The casts are needed because brace initialisation does not allow an int variable to narrow
    // to 16 bits.
    rfb::RegionBox probe{int16_t(x), int16_t(y), int16_t(x + 1 + next(size - x)),
                         int16_t(y + 1 + next(size - y))};
    int inside = 0, outside = 0;
    for (int py = probe.y1; py < probe.y2; py++)
      for (int px = probe.x1; px < probe.x2; px++) (ma[py][px] ? inside : outside)++;
    // The expected code is 0 for a probe fully inside, 1 for fully outside and 2 for a partial
    // overlap. The probe covers at least one pixel, so the first two cannot both hold.
    ASSERT_EQ(outside == 0 ? 0 : inside == 0 ? 1 : 2, rfb::regionRectIn(a, probe)) << round;

    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) {
        ASSERT_EQ(ma[y][x] || mb[y][x], u.contains(Point(x, y)));
        ASSERT_EQ(ma[y][x] && mb[y][x], i.contains(Point(x, y)));
        ASSERT_EQ(ma[y][x] && !mb[y][x], s.contains(Point(x, y)));
      }
  }
}

TEST(Region, TranslateAndClampToSixteenBits) {
  Region r(Rect(32760, 0, 32767, 10));
  // Both x edges end up past 32767 and clamp to the same value, which leaves a box of zero width.
  r.translate(Point(10, 0));
  EXPECT_TRUE(r.is_empty());

  r = Region(Rect(-10, 0, 10, 10));
  r.translate(Point(32760, 0));
  // The left edge moves to 32750 and fits, while the right edge would be 32770 and stops at 32767,
  // so the box narrows but survives.
  EXPECT_EQ((std::vector<Rect>{Rect(32750, 0, 32767, 10)}), boxes(r));

  EXPECT_EQ(Rect(-32768, 0, 10, 10), Region(Rect(-40000, 0, 10, 10)).getBoundingRect());

  // Boxes pushed wholly off the plane are dropped.
  Region two = of({Rect(0, 0, 10, 10), Rect(32700, 20, 32710, 30)});
  two.translate(Point(100, 0));
  EXPECT_EQ((std::vector<Rect>{Rect(100, 0, 110, 10)}), boxes(two));

  // Each box off the plane in a different direction: nothing is left.
  Region apart = of({Rect(32700, 0, 32710, 10), Rect(0, 32700, 10, 32710)});
  // One box leaves to the right and the other at the bottom, each with an edge pair at 32800 and
  // 32810. Their bounding rectangle alone could hide that both are gone.
  apart.translate(Point(100, 100));
  EXPECT_TRUE(apart.is_empty());

  Region moved = of({Rect(0, 0, 10, 10), Rect(20, 20, 30, 30)});
  moved.translate(Point(-5, 5));
  EXPECT_EQ((std::vector<Rect>{Rect(-5, 5, 5, 15), Rect(15, 25, 25, 35)}), boxes(moved));
}

TEST(Region, ContainsAndRectIn) {
  Region r = of({Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
  const rfb::RegionBox* box = nullptr;
  EXPECT_TRUE(r.contains(Point(25, 5), &box));
  // On success the optional argument points at the box that holds the point, here the second one.
  EXPECT_EQ(Rect(20, 0, 30, 10), box->rect());
  EXPECT_FALSE(r.contains(Point(15, 5)));
  // Right and bottom edges are exclusive, so x = 10 is already outside the first box.
  EXPECT_FALSE(r.contains(Point(10, 5)));
  EXPECT_FALSE(Region().contains(Point(0, 0)));

  auto box16 = [](int x1, int y1, int x2, int y2) {
    return rfb::RegionBox{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
  };
  EXPECT_EQ(0, rfb::regionRectIn(r, box16(2, 2, 8, 8)));
  EXPECT_EQ(1, rfb::regionRectIn(r, box16(12, 2, 18, 8)));
  // The probe covers the gap between x = 10 and 20, so it is partial even though both its ends lie
  // in the region.
  EXPECT_EQ(2, rfb::regionRectIn(r, box16(5, 5, 25, 8)));
  EXPECT_EQ(1, rfb::regionRectIn(Region(), box16(0, 0, 5, 5)));
}

TEST(Region, ClearKeepsItsBlock) {
  Region r = of({Rect(0, 0, 10, 10), Rect(20, 20, 30, 30)});
  rfb::RegionData* block = r.data;
  r.clear();
  EXPECT_TRUE(r.is_empty());
  EXPECT_EQ(Rect(0, 0, 0, 0), r.getBoundingRect());
  EXPECT_EQ(block, r.data);
  r.setUnion(r, of({Rect(1, 1, 5, 5), Rect(40, 40, 50, 50)}));
  // The same address shows that clear kept the storage and that the two-box union fitted into it
  // without a new block.
  EXPECT_EQ(block, r.data);
  EXPECT_EQ(2, r.numRects());
}

TEST(Region, GridWidening) {
  Region r(of({Rect(-3, 1, 5, 9)}), 8);
  // Edges move outwards to multiples of 8. The left edge at -3 must go down to -8; rounding
  // towards zero would give 0 and lose covered pixels.
  EXPECT_EQ((std::vector<Rect>{Rect(-8, 0, 8, 16)}), boxes(r));
}

TEST(Region, DebugString) {
  EXPECT_STREQ("num rects   1 extents 1,2 to 3,4\n    rect 1,2 to 3,4\n",
               Region(Rect(1, 2, 3, 4)).debugString().str());
}

TEST(Region, StreamFormRoundTripsAndResumes) {
  struct Case {
    Region region;
    // A count of 2 bytes and extents of 8 are always present in these cases. A single box equals
    // its extents and adds nothing, while three boxes add 8 bytes each.
    size_t bytes;
  } cases[] = {
    {Region(), 10},
    {Region(Rect(-1, 2, 3, 4)), 10},
    {of({Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}), 2 + 8 + 24},
  };
  for (Case& c : cases) {
    rdr::MemOutStream out;
    c.region.write(&out);
    ASSERT_EQ(c.bytes, static_cast<size_t>(out.length()));
    rdr::MemInStream in(out.data(), out.length());
    // Starts with other contents, so the comparison also shows that read replaces what was there,
    // even for an empty region.
    Region back(Rect(7, 7, 9, 9));
    back.read(&in);
    EXPECT_TRUE(back.equals(c.region)) << back.debugString().str();
    EXPECT_TRUE(in.atEnd());
  }

  // Signed coordinates survive their 16-bit patterns.
  rdr::MemOutStream out;
  Region(Rect(-1, 2, 3, 4)).write(&out);
  const uint8_t* b = out.data();
  // The 16-bit count comes first with its high byte leading, followed by x1 = -1 as 0xFFFF.
  EXPECT_EQ(0, b[0]);
  EXPECT_EQ(1, b[1]);
  EXPECT_EQ(0xFF, b[2]);
  EXPECT_EQ(0xFF, b[3]);

  // Interrupted after the first of three boxes.
  rdr::MemOutStream three;
  Region expected = of({Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)});
  expected.write(&three);
  rdr::CircularInStream trickle(256);
  // Count, extents, one whole box and 3 bytes of the second box, so the stream runs dry in the
  // middle of a box.
  size_t firstPart = 2 + 8 + 8 + 3;
  trickle.write(three.data(), firstPart);
  Region got;
  EXPECT_THROW(got.read(&trickle), rdr::BlockException);
  // One box is complete, so the next read continues with box 1. The same Region must be used
  // again, as it holds this progress.
  EXPECT_EQ(1, got.readIndex);
  trickle.write(three.data() + firstPart, three.length() - firstPart);
  got.read(&trickle);
  // Minus one means that no read is in progress.
  EXPECT_EQ(-1, got.readIndex);
  EXPECT_TRUE(got.equals(expected));
}

TEST(Region, SetRects) {
  Region r(Rect(0, 0, 5, 5));
  const rfb::RegionBox two[] = {{0, 0, 4, 4}, {6, 0, 9, 4}};
  r.setRects(rfb::RegionBox{0, 0, 9, 4}, 2, two);
  EXPECT_EQ((std::vector<Rect>{Rect(0, 0, 4, 4), Rect(6, 0, 9, 4)}), boxes(r));
  rfb::RegionData* block = r.data;
  r.setRects(rfb::RegionBox{1, 1, 8, 3}, 2, two);
  EXPECT_EQ(block, r.data) << "a block with room is reused";
  // With a count of 1 the box comes from the extents and the array is not used, otherwise the
  // result would be (0, 0, 4, 4).
  r.setRects(rfb::RegionBox{1, 1, 8, 3}, 1, two);
  EXPECT_EQ((std::vector<Rect>{Rect(1, 1, 8, 3)}), boxes(r));
  r.setRects(rfb::RegionBox{1, 1, 8, 3}, 0, two);
  EXPECT_TRUE(r.is_empty());

  // The rectangles are already in band order. The right edge of 70000 wraps to 70000 - 65536 =
  // 4464, unlike the constructor and translate, which clamp.
  const Rect ints[] = {Rect(0, 0, 2, 2), Rect(3, 0, 5, 2), Rect(0, 2, 70000, 3)};
  rfb::regionInitRects(&r, 3, ints);
  EXPECT_EQ(3, r.numRects());
  EXPECT_EQ(Rect(0, 0, 70000 - 65536, 3), r.getBoundingRect()) << "coordinates keep their low 16 bits";
}
