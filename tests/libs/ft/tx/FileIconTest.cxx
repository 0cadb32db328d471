#include "libs/ft/tx/FileIcon.h"

#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/wvw/WImage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// GTK 2 keeps a few bytes of every loaded icon and of its first theme
// look-up for good. The libraries have no frame pointers: only full
// unwinding finds the calls that made those bytes.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:gtk::gtk_icon_info_load_icon\nleak:gtk::gtk_icon_theme_choose_icon\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

  // What the image draws over nothing, in memory order red, green, blue, alpha.
  std::vector<uint8_t> drawn(wvw::WImage& image) {
    rfb::PixelFormat pf = rfb::PixelFormat::rgba8888BigEndian();
    pf.toNativeEndian();
    rfb::Point size = image.getPreferredSize();
    rfb::ManagedPixelBuffer pb(pf, size);
    pb.fillRect(pb.getRect(), 0);
    image.setSize(size.x, size.y);
    image.paint(&pb);
    int stride;
    const uint8_t* p = pb.getPixelsRW(pb.getRect(), &stride);
    std::vector<uint8_t> out;
    for (int y = 0; y < size.y; y++) out.insert(out.end(), p + y * stride * 4, p + (y * stride + size.x) * 4);
    return out;
  }

  std::vector<uint8_t> builtIn(const char* name) {
    wvw::WImage image(name);
    return drawn(image);
  }

  bool premultiplied(const std::vector<uint8_t>& px) {
    for (size_t i = 0; i < px.size(); i += 4)
      if (px[i] > px[i + 3] || px[i + 1] > px[i + 3] || px[i + 2] > px[i + 3]) return false;
    return true;
  }

  // The icons of a text file that does not exist yet, a folder and
  // several items.
  struct Shown {
    Shown() {
      icons.setIcon(&file, dir.at("notes.txt").c_str());
      icons.setIcon(&folder, dir.path().c_str());
      icons.setMultipleIcon(&several);
    }
    zortest::ScratchDir dir;
    ft::FileIcon icons;
    wvw::WImage file, folder, several;
  };

  // Run in a process of its own, where no desktop library can be bound.
  [[noreturn]] void withoutLibraries() {
    gtk::setLibraryOverride("zorNoSuchLibrary");
    Shown s;
    bool ok = drawn(s.file) == builtIn("FTFileUNIX") && drawn(s.folder) == builtIn("FTFolderUNIX") &&
              drawn(s.several) == builtIn("FTFiles") && !drawn(s.file).empty();
    if (!ok) fprintf(stderr, "a built-in image is missing\n");
    exit(ok ? 0 : 1);
  }

}

TEST(FileIcon, TheThemeGivesFilesAndFoldersTheirIcons) {
  Shown s;
  EXPECT_EQ(rfb::Point(48, 48), s.file.getPreferredSize());
  EXPECT_EQ(rfb::Point(48, 48), s.folder.getPreferredSize());
  std::vector<uint8_t> textPixels = drawn(s.file), folderPixels = drawn(s.folder);
  EXPECT_NE(textPixels, folderPixels);
  EXPECT_NE(builtIn("FTFileUNIX"), textPixels);
  EXPECT_NE(builtIn("FTFolderUNIX"), folderPixels);
  EXPECT_TRUE(premultiplied(textPixels));
  EXPECT_TRUE(premultiplied(folderPixels));
  EXPECT_EQ(builtIn("FTFiles"), drawn(s.several));
}

TEST(FileIconDeathTest, WithoutTheLibrariesTheBuiltInImagesShow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(withoutLibraries(), ::testing::ExitedWithCode(0), "");
}
