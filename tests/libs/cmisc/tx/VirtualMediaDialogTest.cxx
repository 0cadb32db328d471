// The virtual media window in a toolkit window under Xvfb, worked through
// XTest; what it offers lands in an extension without a connection.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "libs/cmisc/tx/VirtualMediaDialog.h"

#include "lib1/plat/File.h"
#include "lib1/plat/TimerManager.h"
#include "libs/cmisc/VirtualMediaOffer.h"
#include "libs/rfb/MassStorageExt.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

using txtest::runUntil;

namespace {

// The window of a session without a desktop or connection: offers are
// registered and announce nothing.
struct Media {
  Media() : dialog(nullptr, &ext) {}
  void show() {
    dialog.show();
    EXPECT_TRUE(runUntil([this] { return dialog.hasImage(); }));
  }
  void clickOn(wvw::Widget* w) {
    rfb::Point p = w->translateTo(rfb::Point(w->width() / 2, w->height() / 2), dialog.getWidget());
    user.moveTo(dialog.xWindow, p.x, p.y);
    user.click(1);
    txtest::pump();
  }
  void press(unsigned long k) {
    user.keysym(k, true);
    user.keysym(k, false);
    txtest::pump();
  }
  void type(const std::string& text) {
    for (char c : text) {
      bool upper = isupper(static_cast<unsigned char>(c));
      if (upper) user.keysym(XK_Shift_L, true);
      press(c == '/' ? XK_slash : c == '.' ? XK_period : static_cast<unsigned long>(tolower(c)));
      if (upper) user.keysym(XK_Shift_L, false);
    }
  }
  // Replaces the text of a field through the keyboard.
  void retype(wvw::Widget* field, const std::string& text) {
    clickOn(field);
    user.keysym(XK_Control_L, true);
    press(XK_a);
    user.keysym(XK_Control_L, false);
    press(XK_BackSpace);
    type(text);
  }
  std::string blockSizeText() { return dialog.getBlockSizeField()->getText(); }

  plat::TimerManager timers;
  rfbext::MassStorageExt ext;
  VirtualMediaDialog dialog;
  txtest::User user;
};

} // namespace

TEST(VirtualMediaDialog, OpensOnTheCdromOfDevReadOnlyAndDiskSets512)
{
  txtest::inChild([] {
    Media m;
    m.show();
    EXPECT_EQ(std::string(m.dialog.getPathText()), "/dev/cdrom");
    EXPECT_EQ(std::string(m.dialog.getDirectory()), plat::realPath("/dev").get() + std::string("/"));
    EXPECT_STREQ(m.dialog.getDriveType()->getText(), "CD-ROM Drive");
    uint32_t sector = 2048;
    uint64_t bytes = 0;
    VirtualMediaOffer::getSize("/dev/cdrom", sector, bytes);
    EXPECT_EQ(m.blockSizeText(), std::to_string(sector));
    EXPECT_EQ(m.dialog.getReadOnlyCheck()->getState(), 1);
    EXPECT_EQ(m.dialog.width, 500);
    EXPECT_EQ(m.dialog.height, 350);
    m.dialog.repaint();
    txtest::saveScreenshot(m.dialog.xWindow, "virtual-media");

    // The choice's field steps through its items with the arrow keys.
    m.clickOn(m.dialog.getDriveType()->getField());
    m.press(XK_Down);
    EXPECT_STREQ(m.dialog.getDriveType()->getText(), "Disk");
    EXPECT_EQ(m.blockSizeText(), "512");
    EXPECT_EQ(m.dialog.deviceType(), 0);
    m.press(XK_Up);
    EXPECT_STREQ(m.dialog.getDriveType()->getText(), "CD-ROM Drive");
    EXPECT_EQ(m.blockSizeText(), "2048");
    EXPECT_EQ(m.dialog.deviceType(), 5);

    // Digits only, at most eight of them.
    m.retype(m.dialog.getBlockSizeField(), "12x345678901");
    EXPECT_EQ(m.blockSizeText(), "12345678");
    m.retype(m.dialog.getBlockSizeField(), "010");
    EXPECT_EQ(m.dialog.blockSize(), 8u);
    m.retype(m.dialog.getBlockSizeField(), "");
    EXPECT_EQ(m.dialog.blockSize(), 2048u);

    m.clickOn(m.dialog.getReadOnlyCheck());
    EXPECT_FALSE(m.dialog.isReadOnly());
  });
}

TEST(VirtualMediaDialog, OkOffersWholeBlocksAndRefusesLessThanOne)
{
  zortest::ScratchDir dir{"zorMedia"};
  dir.write("cd.iso", std::string(10000, 'c'), 0600);
  dir.write("small.img", std::string(2000, 's'), 0600);
  std::string cd = plat::realPath(dir.at("cd.iso").c_str()).get();
  std::string small = plat::realPath(dir.at("small.img").c_str()).get();
  txtest::inChild([&] {
    Media m;
    m.show();
    m.retype(m.dialog.getPathField(), cd);
    EXPECT_EQ(std::string(m.dialog.getPathText()), cd);
    EXPECT_EQ(m.blockSizeText(), "2048");
    EXPECT_EQ(m.dialog.blockCount(), 4u);
    m.press(XK_Return);
    EXPECT_TRUE(m.dialog.isDone());
    EXPECT_EQ(m.ext.storageCount(), 1u);

    // Kept between showings; the same path again is a second drive.
    m.show();
    EXPECT_EQ(std::string(m.dialog.getPathText()), cd);
    m.clickOn(m.dialog.getOkButton());
    EXPECT_EQ(m.ext.storageCount(), 2u);

    m.show();
    m.retype(m.dialog.getPathField(), small);
    EXPECT_EQ(m.dialog.blockCount(), 0u);
    {
      txtest::BoxAnswerer ok("Zor Viewer", {XK_Return}, "virtual-media-refused");
      m.press(XK_Return);
      EXPECT_TRUE(ok.answered());
    }
    EXPECT_EQ(m.ext.storageCount(), 2u);

    // Cancel and Escape offer nothing.
    m.show();
    m.retype(m.dialog.getPathField(), cd);
    m.clickOn(m.dialog.getCancelButton());
    EXPECT_TRUE(m.dialog.isDone());
    m.show();
    m.press(XK_Escape);
    EXPECT_TRUE(m.dialog.isDone());
    EXPECT_EQ(m.ext.storageCount(), 2u);
  });
}
