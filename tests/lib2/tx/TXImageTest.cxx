// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXImage.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// The memory tests need allocations that fail to return null, as they do
// without the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

using txtest::inChild;
using zortest::LogCapture;

namespace {

// A pixmap of the screen's depth to put images into and read back.
struct Target {
  // A new pixmap's contents are undefined, so it is cleared to 0, which the tests then read as
  // "never put". This leaves the foreground of the shared toolkitGC at 0.
  Target(int w, int h)
    : pixmap(XCreatePixmap(toolkitDisplay, DefaultRootWindow(toolkitDisplay), w, h,
                           DefaultDepth(toolkitDisplay, DefaultScreen(toolkitDisplay)))) {
    XSetForeground(toolkitDisplay, toolkitGC, 0);
    XFillRectangle(toolkitDisplay, pixmap, toolkitGC, 0, 0, w, h);
  }
  ~Target() { XFreePixmap(toolkitDisplay, pixmap); }
  // Each call is a round trip for a single pixel. The point must lie inside the pixmap: XGetImage
  // fails with BadMatch outside it, and the result is used unchecked.
  unsigned long pixel(int x, int y) {
    XSync(toolkitDisplay, False);
    XImage* image = XGetImage(toolkitDisplay, pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
  }
  Pixmap pixmap;
};

// A step in x adds 0x010203 and a step in y adds 0x030701, so neighbours differ and a shifted row
// or column or swapped channels show up. The mask keeps the value to the screen's 24 bits.
uint32_t pattern(int x, int y) { return (x * 0x10203 + y * 0x30701) & 0xFFFFFF; }

zortest::Xvfb::Options serverOptions(bool shm, int depth = 24)
{
  zortest::Xvfb::Options options;
  options.width = 320;
  options.height = 200;
  options.depth = depth;
  options.mitShm = shm;
  return options;
}

} // namespace

class TXImageShm : public ::testing::TestWithParam<bool> {};

TEST_P(TXImageShm, PutShowsExactlyTheDrawnPixels)
{
  bool shm = GetParam();
  zortest::Xvfb xvfb(serverOptions(shm));
  inChild(xvfb.display(), [shm] {
    LogCapture capture("TXImage", true);
    TXImage image(rfb::Point(40, 30));
    EXPECT_EQ(image.isShared(), shm);
    // Falling back to plain images is logged once, and with MIT-SHM nothing is logged.
    EXPECT_EQ(capture.count("30 MIT-SHM extension not available"), shm ? 0 : 1);
    // With shifts of 16, 8 and 0 a 0xRRGGBB value is already a native pixel, so the pattern can be
    // compared with what XGetPixel returns.
    EXPECT_EQ(image.nativePF, rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0));
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 40; x++)
        image.setPixelAt(rfb::Point(x, y), pattern(x, y));

    Target target(60, 50);
    image.put(target.pixmap, toolkitGC, rfb::Rect(0, 0, 40, 30));
    XSync(toolkitDisplay, False);
    XImage* got = XGetImage(toolkitDisplay, target.pixmap, 0, 0, 40, 30, AllPlanes, ZPixmap);
    // Mismatches are counted, so a bad put gives one failure instead of up to 1200.
    int wrong = 0;
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 40; x++)
        wrong += XGetPixel(got, x, y) != pattern(x, y);
    XDestroyImage(got);
    EXPECT_EQ(wrong, 0);

    // A part goes to its place plus the offset; a rectangle reaching past
    // the image puts only what the image has.
    Target part(60, 50);
    // The rectangle is cut to the image's 40x30, leaving (30, 20) to (40, 30). Moved by (5, 7) it
    // covers (35, 27) to (45, 37), so (35, 27) and (44, 36) are its corners and (34, 27) lies just
    // outside.
    image.put(part.pixmap, toolkitGC, rfb::Rect(30, 20, 50, 40), rfb::Point(5, 7));
    EXPECT_EQ(part.pixel(35, 27), pattern(30, 20));
    EXPECT_EQ(part.pixel(44, 36), pattern(39, 29));
    EXPECT_EQ(part.pixel(34, 27), 0u);

    // An empty rectangle must send nothing at all, which shows in the serial number of the next
    // request standing still.
    unsigned long before = XNextRequest(toolkitDisplay);
    image.put(part.pixmap, toolkitGC, rfb::Rect(5, 5, 5, 9));
    EXPECT_EQ(XNextRequest(toolkitDisplay), before);
  });
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMitShm, TXImageShm, ::testing::Values(false, true));

// Once the display is lost Xlib no longer empties its request buffer: a
// window drawn as thousands of separate rectangles (a server's damage) must
// not go on filling it, with or without shared memory.
TEST_P(TXImageShm, NothingIsPutOnceTheDisplayIsLost)
{
  zortest::Xvfb xvfb(serverOptions(GetParam()));
  pid_t server = xvfb.pid();
  inChild(xvfb.display(), [server] {
    LogCapture capture("TXUtil", true);
    TXImage image(rfb::Point(64, 64));
    Target target(64, 64);
    // Image and pixmap have to exist on the server before it is killed, so that the puts alone
    // meet the dead connection.
    XSync(toolkitDisplay, False);
    kill(server, SIGKILL);
    // The 1x1 rectangles lie on even coordinates of a 32x32 grid, so no two of them touch; i = 33,
    // for example, gives (2, 2) to (3, 3).
    for (int i = 0; i < 20000; i++)
      image.put(target.pixmap, toolkitGC, rfb::Rect(i % 32 * 2, i / 32 % 32 * 2, i % 32 * 2 + 1,
                                                    i / 32 % 32 * 2 + 1));
    EXPECT_TRUE(displayLost());
    EXPECT_EQ(capture.count("Lost the connection to the X display"), 1);
  });
}

TEST(TXImage, OtherFormatsAreTranslatedOnPut)
{
  inChild([] {
    TXImage image(rfb::Point(8, 8));
    image.fillRect(image.getRect(), 0x00FF00);
    // Setting the format the image already has must keep its pixels. Changing to a different one,
    // as below, starts from zeroed pixels.
    image.setPF(image.nativePF);
    EXPECT_EQ(image.getPixel(rfb::Point(3, 3)), 0x00FF00u);

    image.setPF(rfb::PixelFormat::rgb565());
    EXPECT_EQ(image.getPixel(rfb::Point(3, 3)), 0u);
    // In rgb565, 0xF800 is full red and 0x001F full blue. Five set bits must widen to 0xFF, not to
    // 0xF8.
    image.fillRect(rfb::Rect(0, 0, 4, 8), 0xF800);
    image.fillRect(rfb::Rect(4, 0, 8, 8), 0x001F);
    Target target(8, 8);
    image.put(target.pixmap, toolkitGC, image.getRect());
    EXPECT_EQ(target.pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(target.pixel(6, 6), 0x0000FFu);

    // A colour-mapped format without a map reads through the 6x6x6 cube.
    image.setPF(rfb::PixelFormat::pal8());
    // 215 = 5 * 36 + 5 * 6 + 5 is the last entry of the cube, with all three primaries at their
    // highest level, which is white.
    image.fillRect(image.getRect(), 215);
    image.put(target.pixmap, toolkitGC, image.getRect());
    EXPECT_EQ(target.pixel(2, 5), 0xFFFFFFu);
  });
}

class TXImageResize : public ::testing::TestWithParam<bool> {};

TEST_P(TXImageResize, KeepsTheSharedAreaAndZeroesTheRest)
{
  // The same steps run on the native format and on one translated at each put; 0x1234 fits the 16
  // bits of the latter.
  bool translated = GetParam();
  inChild([translated] {
    TXImage image(rfb::Point(10, 10));
    if (translated)
      image.setPF(rfb::PixelFormat::rgb565());
    image.fillRect(image.getRect(), 0x1234);
    // Growing from 10x10 to 20x15 makes (9, 9) the last old pixel, with (10, 9) in the new columns
    // and (5, 14) in the new rows.
    image.setSize(rfb::Point(20, 15));
    EXPECT_EQ(image.getPixel(rfb::Point(9, 9)), 0x1234u);
    EXPECT_EQ(image.getPixel(rfb::Point(10, 9)), 0u);
    EXPECT_EQ(image.getPixel(rfb::Point(5, 14)), 0u);
    // One side shrinks while the other grows: the 4 columns that are left keep rows 0 to 9, and
    // the rows from 10 on are zero.
    image.setSize(rfb::Point(4, 30));
    EXPECT_EQ(image.getPixel(rfb::Point(3, 9)), 0x1234u);
    EXPECT_EQ(image.getPixel(rfb::Point(3, 10)), 0u);

    Target target(4, 30);
    image.put(target.pixmap, toolkitGC, image.getRect());
    // The colour that 0x1234 stands for depends on the format, so the test asks only that
    // something was drawn.
    EXPECT_EQ(target.pixel(0, 0) != 0, true);
    EXPECT_EQ(target.pixel(0, 29), 0u);

    // Only the area asked for, within both sizes, is kept.
    image.fillRect(image.getRect(), 0x1234);
    // The area asked for is cut by the old width of 4 and the new size of 6x8, which leaves x from
    // 1 to 3 and y from 2 to 4.
    image.resizeKeeping(rfb::Point(6, 8), rfb::Rect(1, 2, 9, 5));
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 6; x++)
        EXPECT_EQ(image.getPixel(rfb::Point(x, y)), x >= 1 && x < 4 && y >= 2 && y < 5 ? 0x1234u : 0u)
          << x << "," << y;
  });
}

INSTANTIATE_TEST_SUITE_P(DirectAndTranslated, TXImageResize, ::testing::Values(false, true));

TEST(TXImage, ColourMappedScreenAllocatesTheCube)
{
  zortest::Xvfb xvfb(serverOptions(true, 8));
  std::string display = xvfb.display();
  inChild(display, [display] {
    // A private colormap has a free cell for every colour of the cube.
    plat::Configuration::global()->set("owncmap", "1", 100);
    openDisplay(display.c_str());
    struct Case { const char* size; size_t colours; };
    // A cube of n levels per primary holds n * n * n colours. The set counts distinct cells, so
    // two colours sharing a cell would fail the test.
    for (Case c : {Case{"6", 216}, Case{"2", 8}}) {
      plat::Configuration::global()->set("ColorCubeSize", c.size, 100);
      TXImage image(rfb::Point(4, 4));
      EXPECT_FALSE(image.nativePF.trueColour);
      ASSERT_NE(image.outputColourMap(), nullptr);
      const std::vector<uint32_t>& table = image.outputColourMap()->table;
      EXPECT_EQ(std::set<uint32_t>(table.begin(), table.end()).size(), c.colours) << c.size;
    }

    plat::Configuration::global()->set("ColorCubeSize", "6", 100);
    TXImage image(rfb::Point(4, 4));
    XColor cell;
    // Index 51 has red level 1, green level 2 and blue level 3 out of 0 to 5. A level is 0xFFFF /
    // 5 = 0x3333, which gives the three values below.
    cell.pixel = image.outputColourMap()->table[(1 * 6 + 2) * 6 + 3];
    XQueryColors(toolkitDisplay, toolkitColormap, &cell, 1);
    EXPECT_EQ(cell.red, 0x3333);
    EXPECT_EQ(cell.green, 0x6666);
    EXPECT_EQ(cell.blue, 0x9999);

    // Logical indices read through the default cube come out as the
    // allocated cells.
    image.fillRect(image.getRect(), (1 * 6 + 2) * 6 + 3);
    Target target(4, 4);
    XSetWindowColormap(toolkitDisplay, DefaultRootWindow(toolkitDisplay), toolkitColormap);
    image.put(target.pixmap, toolkitGC, image.getRect());
    EXPECT_EQ(target.pixel(1, 1), cell.pixel);
  }, false);
}

TEST(TXImage, SizesThatCannotBeHadFailClearly)
{
  // Without MIT-SHM the pixels have to come from the process's own memory, which RLIMIT_DATA
  // bounds.
  zortest::Xvfb xvfb(serverOptions(false));
  inChild(xvfb.display(), [] {
    TXImage image(rfb::Point(16, 16));
    image.fillRect(image.getRect(), 0xABCDEF);
    // One size is negative and the other goes past 32767, the largest coordinate X can express.
    for (rfb::Point bad : {rfb::Point(-1, 5), rfb::Point(40000, 2)}) {
      try {
        image.setSize(bad);
        ADD_FAILURE() << "no exception for " << bad.x << "x" << bad.y;
      } catch (plat::Exception& e) {
        EXPECT_NE(strstr(e.str(), "Invalid image size"), nullptr) << e.str();
      }
    }

    // Memory the process may not have.
    struct rlimit limit = {512u << 20, RLIM_INFINITY};
    struct rlimit saved;
    getrlimit(RLIMIT_DATA, &saved);
    // The hard limit is kept as it is, since raising it needs privileges and lowering it could not
    // be undone at the end.
    limit.rlim_max = saved.rlim_max;
    // The soft limit becomes the data in use now plus 256 MiB, while 32000x32000 pixels of 4 bytes
    // need about 3.8 GiB. If the status can't be read, the 512 MiB set above stays.
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status && fgets(line, sizeof(line), status)) {
      unsigned long kb;
      if (sscanf(line, "VmData: %lu kB", &kb) == 1)
        limit.rlim_cur = (kb << 10) + (256u << 20);
    }
    if (status)
      fclose(status);
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &limit), 0);
    try {
      image.setSize(rfb::Point(32000, 32000));
      ADD_FAILURE() << "no exception";
    } catch (plat::Exception& e) {
      EXPECT_STREQ(e.str(), "Not enough memory for an image of 32000x32000");
    }
    // The limit is lifted again before the checks. A failed resize must leave the old size and
    // pixels untouched.
    setrlimit(RLIMIT_DATA, &saved);
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.getPixel(rfb::Point(15, 15)), 0xABCDEFu);
  });
}
