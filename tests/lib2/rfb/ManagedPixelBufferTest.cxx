/*
 * Checks a pixel buffer that manages its own memory: addressing, resizing, size limits, handing
 * memory over, colour map ownership and loading. Size, format and capacity belong together, so the
 * tests change one and then read the others. Views and adopted blocks are checked by writing
 * through one buffer or pointer and reading through another. The death tests cover broken
 * preconditions that stop the program, while impossible sizes throw and can be caught.
 */
#include "lib2/rfb/ManagedPixelBuffer.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ImageLoader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using rfb::ManagedPixelBuffer;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;

namespace {

  // Counts destructions through a pointer, so the counter has to outlive the map.
  struct CountingMap : public rfb::ManagedColourMap {
    explicit CountingMap(int* deaths) : deaths(deaths) {}
    ~CountingMap() override { ++*deaths; }
    int* deaths;
  };

  struct StripeLoader : public rfb::ImageLoader {
    Point getSize() override { return Point(3, 2); }
    PixelFormat getPF() override { return PixelFormat::rgb565(); }
    // Draws two one-row stripes relative to the given position, so the last row tells whether the
    // whole image was loaded.
    void load(rfb::FullFramePixelBuffer* pb, const Point& pos) override {
      pb->fillRect(Rect(pos.x, pos.y, pos.x + 3, pos.y + 1), 0x1234);
      pb->fillRect(Rect(pos.x, pos.y + 1, pos.x + 3, pos.y + 2), 0x5678);
    }
  };

}

TEST(ManagedPixelBuffer, OriginAddressing) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Rect(100, 50, 110, 60));
  int stride = -1;
  const uint8_t* first = pb.getPixelsR(Rect(100, 50, 101, 51), &stride);
  EXPECT_EQ(10, stride);
  EXPECT_EQ(pb.getPixelsRW(pb.getRect(), nullptr), first);
  // Strides count pixels. (103, 52) is 3 right and 2 down from the origin, so it lies (2 * 10 + 3)
  // * 4 = 92 bytes in.
  EXPECT_EQ(first + (2 * 10 + 3) * 4, pb.getPixelsR(Rect(103, 52, 104, 53), &stride));

  stride = -1;
  // An empty rectangle gives null even far outside the buffer, without stopping the program, and
  // the stride is still set.
  EXPECT_EQ(nullptr, pb.getPixelsRW(Rect(200, 200, 200, 300), &stride));
  EXPECT_EQ(10, stride);
}

TEST(ManagedPixelBufferDeathTest, GetPixelsRWOutsideTheBufferStops) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Rect(0, 0, 10, 10));
  EXPECT_DEATH(pb.getPixelsRW(Rect(0, 0, 11, 10), nullptr),
               "getRect\\(\\)\\.encloses\\(r\\).*getPixelsRW out of bounds: 0,0 to 11,10 outside "
               "0,0 to 10,10");
}

TEST(ManagedPixelBuffer, CapacityOnlyGrows) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Point(100, 100));
  EXPECT_EQ(40000u, pb.capacity());
  // Shrinking keeps the 100 * 100 * 4 = 40000 bytes for later use, but rows are packed to the new
  // width at once. A size without area, below, does release the memory.
  pb.setSize(Point(10, 10));
  EXPECT_EQ(40000u, pb.capacity());
  EXPECT_EQ(10, pb.width());
  int stride;
  pb.getPixelsR(pb.getRect(), &stride);
  EXPECT_EQ(10, stride);
  pb.setSize(Point(0, 10));
  EXPECT_EQ(0u, pb.capacity());
  pb.setPF(PixelFormat::rgb565());
  pb.setSize(Point(4, 4));
  EXPECT_EQ(32u, pb.capacity());
}

TEST(ManagedPixelBuffer, PreserveOnResizeKeepsTheTopLeft) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Rect(5, 5, 7, 7));
  pb.preserveOnResize = true;
  for (int i = 0; i < 4; i++) pb.setPixelAt(Point(5 + i % 2, 5 + i / 2), 0x100 + i);
  // The stride grows from 2 to 4, so old rows have to move: 0x102 goes from pixel index 2 to index
  // 4. The newly gained area must read 0.
  pb.setSize(Point(4, 4));
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      uint32_t expected = x < 2 && y < 2 ? 0x100 + y * 2 + x : 0;
      EXPECT_EQ(expected, pb.getPixel(Point(5 + x, 5 + y))) << x << "," << y;
    }
  pb.setSize(Point(1, 1));
  EXPECT_EQ(0x100u, pb.getPixel(Point(5, 5)));
}

TEST(ManagedPixelBuffer, ResizeKeepingKeepsOnlyTheGivenAreaOfBothSizes) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Rect(5, 5, 9, 9));
  pb.fillRect(pb.getRect(), 0x42);
  // What survives is the overlap of the old rectangle, the new one (5, 5, 11, 8) and the area to
  // keep: (6, 6, 9, 8), which is columns 1 to 3 of rows 1 and 2.
  pb.resizeKeeping(Point(6, 3), Rect(6, 6, 20, 20));
  EXPECT_EQ(Rect(5, 5, 11, 8), pb.getRect());
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 6; x++)
      EXPECT_EQ(x >= 1 && x < 4 && y >= 1 ? 0x42u : 0u, pb.getPixel(Point(5 + x, 5 + y))) << x << "," << y;
  pb.resizeKeeping(Point(0, 3), pb.getRect());
  EXPECT_EQ(0u, pb.capacity());
}

TEST(ManagedPixelBuffer, OversizedBuffersAreRefused) {
  EXPECT_THROW(ManagedPixelBuffer(PixelFormat::rgb888(), Point(-1, 10)), plat::Exception);
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Point(4, 4));
  // Two rows of INT_MAX four-byte pixels overflow a 32-bit size, while a 64-bit one could hold
  // them and might really try to allocate.
  if (sizeof(size_t) == 4) {
    EXPECT_THROW(pb.setSize(Point(INT_MAX, 2)), plat::Exception);
  }
  EXPECT_THROW(pb.setSize(Point(-3, 3)), plat::Exception);
  // A refused size leaves the buffer as it was.
  EXPECT_EQ(Rect(0, 0, 4, 4), pb.getRect());
  EXPECT_EQ(64u, pb.capacity());
  EXPECT_EQ(size_t(0), ManagedPixelBuffer::bytesFor(0, INT_MAX, 32));
  // Byte offsets must stay within ptrdiff_t as well.
  EXPECT_THROW(ManagedPixelBuffer::bytesFor(INT_MAX, INT_MAX, 32), plat::Exception);
  if (sizeof(size_t) == 8) {
    // At one byte a pixel the product is just under 2^62 and fits; at four bytes it comes close to
    // 2^64, beyond ptrdiff_t.
    EXPECT_EQ(size_t(INT_MAX) * INT_MAX, ManagedPixelBuffer::bytesFor(INT_MAX, INT_MAX, 8));
  }
}

TEST(ManagedPixelBuffer, ReleaseAndAdoptMemory) {
  ManagedPixelBuffer pb(PixelFormat::rgb565(), Rect(3, 4, 5, 6));
  pb.fillRect(pb.getRect(), 0xABCD);
  // The caller now holds the block, and the buffer is left empty at its old origin.
  uint8_t* mem = pb.releaseData();
  EXPECT_EQ(0, pb.width());
  EXPECT_EQ(0u, pb.capacity());
  EXPECT_EQ(Point(3, 4), pb.getRect().tl);

  ManagedPixelBuffer other(PixelFormat::rgb565(), Point(0, 0));
  // The same block gets a new owner and a new origin without copying. Two by two pixels of two
  // bytes fill its 8 bytes exactly.
  other.setDataRect(mem, 8, Rect(-1, -1, 1, 1));
  EXPECT_EQ(0xABCDu, other.getPixel(Point(0, 0)));
  EXPECT_EQ(8u, other.capacity());
}

TEST(ManagedPixelBuffer, ColourMapOwnership) {
  int deaths = 0;
  {
    ManagedPixelBuffer pb;
    pb.setColourMap(new CountingMap(&deaths), true);
    // Setting a second owned map destroys the first, and the borrowed one below then destroys the
    // second.
    pb.setColourMap(new CountingMap(&deaths), true);
    EXPECT_EQ(1, deaths);
    CountingMap borrowed(&deaths);
    pb.setColourMap(&borrowed, false);
    EXPECT_EQ(2, deaths);
    // Locals end in reverse order, so the borrowed map goes before the buffer; detaching it here
    // leaves no pointer to a dead map.
    pb.setColourMap(nullptr, false);
  }
  EXPECT_EQ(3, deaths) << "only the stack map's own end counts";
}

TEST(ManagedPixelBuffer, LoaderSetsFormatSizeAndPixels) {
  StripeLoader loader;
  // Format and size are taken from the loader before it draws, since its pixels need a matching
  // buffer.
  ManagedPixelBuffer pb(&loader);
  EXPECT_TRUE(pb.getPf().equal(PixelFormat::rgb565()));
  EXPECT_EQ(Rect(0, 0, 3, 2), pb.getRect());
  EXPECT_EQ(0x5678u, pb.getPixel(Point(2, 1)));
  // The cast selects the loader constructor; a null loader gives an empty buffer.
  ManagedPixelBuffer none(static_cast<rfb::ImageLoader*>(nullptr));
  EXPECT_EQ(0, none.width());
}

TEST(ManagedPixelBuffer, RetainContentsOffBlackens) {
  rfb::ManagedColourMap map(3);
  map.set(0, rfb::Rgb(255, 255, 255));
  map.set(1, rfb::Rgb(255, 255, 255));
  ManagedPixelBuffer pal(PixelFormat::pal8(), Point(2, 2), &map);
  pal.fillRect(pal.getRect(), 1);
  // Entries 0 and 1 are white, so black has to be looked up in the map and is found at index 2.
  // Filling with 0 would turn the image white.
  pal.setRetainContents(false);
  EXPECT_EQ(2u, pal.getPixel(Point(1, 1)));

  ManagedPixelBuffer argb(PixelFormat::argb8888(), Point(2, 2));
  argb.fillRect(argb.getRect(), 0xFFFFFFFF);
  argb.setRetainContents(false);
  EXPECT_EQ(0u, argb.getPixel(Point(0, 1)));
}

TEST(FullFramePixelBuffer, ViewsShareTheSourceMemory) {
  ManagedPixelBuffer src(PixelFormat::rgb888(), Point(10, 10));
  src.fillRect(src.getRect(), 0);
  rfb::FullFramePixelBuffer view(src, Rect(5, 5, 20, 20));
  // The view is clipped to its source and counts from the corner of the requested rectangle, so
  // view (0, 0) is source (5, 5).
  EXPECT_EQ(Rect(0, 0, 5, 5), view.getRect());
  view.fillRect(Rect(0, 0, 1, 1), 0xAA);
  EXPECT_EQ(0xAAu, src.getPixel(Point(5, 5)));

  rfb::FullFramePixelBuffer shifted(src, Rect(-5, -5, 5, 5));
  // The requested corner (-5, -5) is still view (0, 0), although no memory lies there. The usable
  // part starts at (5, 5), which is source (0, 0).
  EXPECT_EQ(Rect(5, 5, 10, 10), shifted.getRect());
  shifted.fillRect(Rect(0, 0, 100, 100), 0xBB);
  EXPECT_EQ(0xBBu, src.getPixel(Point(4, 4)));
  EXPECT_EQ(0xBBu, src.getPixel(Point(0, 0)));
  EXPECT_EQ(0u, src.getPixel(Point(5, 4)));

  rfb::FullFramePixelBuffer outside(src, Rect(50, 50, 60, 60));
  EXPECT_TRUE(outside.getRect().is_empty());
  // With an empty view the fill must clip to nothing and touch no memory.
  outside.fillRect(Rect(0, 0, 100, 100), 1);
}

TEST(FullFramePixelBuffer, ThreeBytePixelsAreLowByteFirst) {
  uint8_t mem[6] = {};
  rfb::FullFramePixelBuffer pb(PixelFormat(24, 24, false, true, 255, 255, 255, 16, 8, 0),
                               Rect(0, 0, 2, 1), nullptr, mem);
  // Pixel 1 starts at byte 3, and its lowest byte, 0x56, goes there first.
  pb.setPixelAt(Point(1, 0), 0x123456);
  EXPECT_EQ(0x56, mem[3]);
  EXPECT_EQ(0x34, mem[4]);
  EXPECT_EQ(0x12, mem[5]);
  EXPECT_EQ(0x123456u, pb.getPixel(Point(1, 0)));
}

TEST(ManagedPixelBufferDeathTest, AdoptedMemoryMustHoldTheBuffer) {
  ManagedPixelBuffer pb(PixelFormat::rgb888(), Point(2, 2));
  // Four pixels of four bytes need 16 bytes, one more than is offered.
  EXPECT_DEATH(pb.setData(static_cast<uint8_t*>(malloc(15)), 15), "capacity_ >= sizeBytes\\(\\)");
}
