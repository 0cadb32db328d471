// The options window as the user meets it: the real widget and window
// back-ends under Xvfb.
#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuPager.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/tx/TXUtil.h"
#include "libs/cmisc/COptionsDlg.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/cmisc/OptionsBasic.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"

namespace {

  // A checksum of what the window shows.
  unsigned long shown(Window w) {
    // Waits until the server has handled all requests sent so far, so that the pixels read below
    // include them.
    XSync(toolkitDisplay, False);
    XWindowAttributes attr;
    XGetWindowAttributes(toolkitDisplay, w, &attr);
    XImage* image = XGetImage(toolkitDisplay, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    unsigned long sum = 0;
    // The sum depends on the order of the pixels: 2 then 3 gives 2 * 31 + 3 = 65, 3 then 2 gives
    // 95. Overflow just wraps, as the type is unsigned, and a failed XGetImage leaves the sum at
    // 0.
    for (int y = 0; image && y < attr.height; y++)
      for (int x = 0; x < attr.width; x++) sum = sum * 31 + XGetPixel(image, x, y);
    if (image) XDestroyImage(image);
    return sum;
  }

}

TEST(OptionsDlgWindow, BasicThenAdvancedPagesAsTheUserSwitches) {
  txtest::inChild([] {
    plat::TimerManager timers;
    os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
    txwin::installBackends();
    vwr::CFeatureMgr features;
    vwr::CConnOptions options(nullptr);
    (new cmisc::CFeatureTcpConnect(&features))->registerParameters(options);
    cmisc::COptionsDlg c(&options, nullptr);
    c.show();
    mui::MuDialog* dialog = c.getDialog()->getDialog();
    mui::MuDialogTx* win = txwin::window(dialog);
    ASSERT_TRUE(txtest::runUntil([&] { return win->hasImage(); }));
    txtest::pump();
    txtest::saveScreenshot(win->xWindow, "OptionsDlg-basic");
    auto* basic = static_cast<cmisc::OptionsBasic*>(c.getDialog()->findSection("basic"));
    txwin::clickOn(dialog, basic->getViewOnly());
    // The click is looked for in the edited options; the options given to the dialog are checked
    // only after Ok, at the end.
    ASSERT_TRUE(txtest::runUntil([&] { return c.getEdited()->get("SendKeyEvents")->getInt() == 0; }));
    txwin::clickOn(dialog, c.getDialog()->getAdvancedButton());
    ASSERT_TRUE(txtest::runUntil([&] { return c.getDialog()->isAdvanced(); }));
    txtest::pump();
    EXPECT_EQ(c.getDialog()->getPager()->childCount(), 5);
    txtest::saveScreenshot(win->xWindow, "OptionsDlg-display");
    mui::MuPager* pager = c.getDialog()->getPager();
    // Starts at 1 because each round waits for the picture to change; selecting a page that is
    // already on show would wait in vain.
    for (int page = 1; page < pager->childCount(); page++) {
      // Taken before the switch: a checksum taken after it could already hold the new page, and no
      // difference would ever be seen.
      unsigned long before = shown(win->xWindow);
      pager->selectPage(page);
      EXPECT_EQ(page, c.getDialog()->currentIndex());
      EXPECT_TRUE(txtest::runUntil([&] { return shown(win->xWindow) != before; }));
      txtest::saveScreenshot(win->xWindow, std::string("OptionsDlg-") + pager->childAt(page)->getName());
    }
    txwin::clickOn(dialog, c.getDialog()->getButtonBar()->findButton(mui::MuButtonBar::Ok));
    // Ok carries the edit over to the caller's options, and the window goes away.
    ASSERT_TRUE(txtest::runUntil([&] { return options.get("SendKeyEvents")->getInt() == 0; }));
    EXPECT_TRUE(txtest::runUntil([&] { return !dialog->isShown(); }));
  });
}
