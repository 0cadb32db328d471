// The page on the dialog model's fake back-end, and in the options window
// with the real back-ends under Xvfb.
#include "tests/lib2/mui/tx/WindowFixture.h"

#include "libs/print/COptionsPrint.h"

#include "lib1/os/AppInfo.h"
#include "lib1/os/SystemInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/tx/TXUtil.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/cmisc/COptionsDlg.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuStatic.h"
#include "libs/print/CFeaturePrint.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "tests/lib2/mui/ConfigDialogFixture.h"
#include "tests/lib2/mui/FakeBackend.h"
#include "tests/support/Cupsd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <string>

namespace {

  // Shared by the plain text cases and the page tests, so both expect the same words.
  const char* const disabled = "Your printer will not be shared.\n\nPrinting will not be available.";
  const char* const noCups =
    "Printing is not available because the CUPS print system is not installed on this machine.";

  // The page over the print feature's options, on the dialog model's fake
  // back-end. Its timers are a thread's own: this program's main thread has
  // the protocol tests' timers already.
  class Page : public fake::Test {
  public:
    // Lets run create a Page as a plain object, without the test macros.
    void TestBody() override {}
    // The page is made, used and destroyed on the thread, and join returns only after that, so
    // body may refer to the caller's locals.
    static void run(const std::function<void(Page&)>& body) {
      std::thread([&] {
        Page page;
        body(page);
      }).join();
    }

    Page() : options(nullptr) {
      feature = new print::CFeaturePrint(&features);
      // The options have to be registered before the dialog and the page are given them.
      feature->registerParameters(options);
      d.setConfiguration(&options);
      page = new print::COptionsPrint(&d);
      d.addSection(page);
    }
    // The cast holds because every check box here comes from the fake back-end.
    void click(mui::MuCheck* c) { static_cast<fake::Check*>(c)->click(); }
    void followsTheBoxes(zortest::Cupsd& cupsd);
    std::string info() { return page->getInfo()->getLabel(); }
    // Reads the back-end's state, which is what a user would see, not the model's.
    bool enabled(mui::MuElement* e) { return fake::peer(e)->enabled; }

    // The dialog is declared after the options it refers to, so it is destroyed before them.
    vwr::CFeatureMgr features;
    print::CFeaturePrint* feature;
    vwr::CConnOptions options;
    configtest::Dialog d{true, "options"};
    print::COptionsPrint* page;
  };

  // The first paragraph, with this machine's real host name. It ends in a blank line, and callers
  // add the paragraph about the default printer.
  std::string sharedAs(const char* name) {
    plat::String host = os::getHostName();
    return std::string("Your default printer will be shared as '") + name + " via Zor from " +
           host.get() + "'.\n\n";
  }

}

TEST(COptionsPrintText, FollowsTheBoxesAndWhatCupsOffers) {
  // The cases also fix which reason wins. With sharing off the text is the same with or without
  // CUPS; with sharing on, missing CUPS comes before the printer's name. A null and an empty name
  // both mean no default printer, and the slash in "Office/2" becomes a dash in the shared name.
  struct Case {
    bool share, makeDefault, cups;
    const char* printer;
    const char* text;
  } cases[] = {
    {true, true, true, "Office/2",
     "Your default printer will be shared as 'Office-2 via Zor from ws'.\n\nThis printer will be "
     "made the Zor Server's default printer while you are connected."},
    {true, false, true, "Office/2",
     "Your default printer will be shared as 'Office-2 via Zor from ws'.\n\nThe Zor Server's "
     "default printer will not be changed."},
    {false, true, true, "Office/2", disabled},
    {false, true, false, nullptr, disabled},
    {true, true, false, "Office/2", noCups},
    {true, true, true, nullptr,
     "There is no default printer\n\nPrinting will not be available unless you install a printer "
     "before you connect to Zor Server."},
    {true, false, true, "", "There is no default printer\n\nPrinting will not be available unless "
                            "you install a printer before you connect to Zor Server."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, std::string(print::COptionsPrint::infoText(c.share, c.makeDefault, c.cups,
                                                                 c.printer, "ws")))
      << c.share << c.makeDefault << c.cups << (c.printer ? c.printer : "null");
}

TEST(COptionsPrint, NamesTheDefaultQueueAndFollowsTheBoxesBeforeTheyAreApplied) {
  // This needs a working CUPS library, so it is skipped in the run that hides it.
  if (zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "needs CUPS";
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  Page::run([&](Page& p) { p.followsTheBoxes(cupsd); });
}

void Page::followsTheBoxes(zortest::Cupsd& cupsd) {
  d.show();
  EXPECT_STREQ("Printing", page->getTitle());
  EXPECT_EQ(sharedAs("Office") +
              "This printer will be made the Zor Server's default printer while you are connected.",
            info());
  // The box starts checked, as the option is on by default, so this click clears it.
  click(page->getDefaultCheck());
  EXPECT_EQ(sharedAs("Office") + "The Zor Server's default printer will not be changed.", info());
  click(page->getEnableCheck());
  EXPECT_EQ(disabled, info());
  // The second box means nothing without sharing, while the first stays usable so that sharing can
  // be switched on again.
  EXPECT_FALSE(enabled(page->getDefaultCheck()));
  EXPECT_TRUE(enabled(page->getEnableCheck()));
  // The default printer is looked up anew.
  cupsd.addQueue("Lab");
  click(page->getEnableCheck());
  // The queue added last is now the default. The other box kept its cleared state while it was
  // disabled, so the second paragraph is as before.
  EXPECT_EQ(sharedAs("Lab") + "The Zor Server's default printer will not be changed.", info());
}

TEST(COptionsPrint, WithoutCupsSharingIsExplainedAndTheBoxDisabled) {
  // Runs only in the process that WithoutTheLibrary starts, where CUPS is hidden.
  if (!zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "runs inside WithoutTheLibrary";
  Page::run([](Page& p) {
    p.d.show();
    EXPECT_EQ(noCups, p.info());
    EXPECT_FALSE(p.enabled(p.page->getEnableCheck()));
    // Disabled but still checked: missing CUPS does not change the user's choice.
    EXPECT_TRUE(p.page->getEnableCheck()->isChecked());
    // Clearing and checking it again changes nothing.
    p.click(p.page->getEnableCheck());
    // The fake box takes a click even when disabled, which a real one would not, so the text for a
    // cleared box can be reached here.
    EXPECT_EQ(disabled, p.info());
    p.click(p.page->getEnableCheck());
    EXPECT_EQ(noCups, p.info());
    EXPECT_FALSE(p.enabled(p.page->getEnableCheck()));
  });
}

TEST(COptionsPrint, WithoutTheLibrary) {
  if (zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "already inside";
  // The filter picks the WithoutCups tests of both suites, COptionsPrint and COptionsPrintWindow.
  // It does not match this test's own name, so the inner run does not start another.
  int status = zortest::Cupsd::runWithoutCups("COptionsPrint*.WithoutCups*");
  // A negative status means the run could not be set up, which is no failure of the page; 0 means
  // its tests passed.
  if (status < 0) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(0, status);
}

namespace {

  // The options window in advanced form with the print feature, shown on
  // its Printing page, for body; in a toolkit child.
  void onPrintingPage(const std::function<void(mui::MuDialog*, print::COptionsPrint*)>& body) {
    // Set before the child starts so that the window opens in its advanced form, and unset at the
    // end so that later tests do not inherit it.
    plat::Configuration::global()->get("AdvancedOptions")->setParam("1", plat::PreferencePriority);
    txtest::inChild([&] {
      // Nested over the static timers of the connection driver linked in.
      plat::TimerManager timers(true);
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
      // The back-ends have to be in place before the dialog creates its elements.
      txwin::installBackends();
      vwr::CFeatureMgr features;
      vwr::CConnOptions options(nullptr);
      (new cmisc::CFeatureTcpConnect(&features))->registerParameters(options);
      auto* feature = new print::CFeaturePrint(&features);
      feature->registerParameters(options);
      // The Printing page is added only while the feature is enabled, so this comes before the
      // dialog is made.
      feature->setEnabled(true);
      cmisc::COptionsDlg c(&options, nullptr);
      c.show();
      mui::MuDialog* dialog = c.getDialog()->getDialog();
      // Waits until the window has been drawn; clicks and screenshots need it on the screen.
      ASSERT_TRUE(txtest::runUntil([&] { return txwin::window(dialog)->hasImage(); }));
      auto* page = static_cast<print::COptionsPrint*>(c.getDialog()->findSection("printing"));
      // A missing page would give null here. The assertion leaves only this lambda, so body is not
      // called but the setting is still taken back below.
      ASSERT_NE(nullptr, page);
      c.getDialog()->showSection(page);
      // Lets the change of page reach the window before body looks at it.
      txtest::pump();
      body(dialog, page);
    });
    plat::Configuration::global()->get("AdvancedOptions")->unset(plat::PreferencePriority);
  }

  void screenshot(mui::MuDialog* dialog, const char* name) {
    // Redraws and then handles the pending events, so that the picture shows the latest state.
    txwin::window(dialog)->repaint();
    txtest::pump();
    txtest::saveScreenshot(txwin::window(dialog)->xWindow, name);
  }

  // Asks the real widget, so a model that failed to pass its state on would be noticed.
  bool widgetEnabled(mui::MuElement* e) { return mui::MuCommonWvw::widgetOf(e)->isEnabled(); }

}

TEST(COptionsPrintWindow, TheAdvancedOptionsShowThePageAndItsTextFollowsAClick) {
  if (zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "needs CUPS";
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  onPrintingPage([](mui::MuDialog* dialog, print::COptionsPrint* page) {
    EXPECT_EQ(sharedAs("Office") +
                "This printer will be made the Zor Server's default printer while you are connected.",
              std::string(page->getInfo()->getLabel()));
    screenshot(dialog, "OptionsPrint-shared");
    // A click travels through the X server, so the text changes some time later. This waits for
    // it, and gives false if it never matches.
    auto shows = [&](const std::string& text) {
      return txtest::runUntil([&] { return text == page->getInfo()->getLabel(); });
    };
    txwin::clickOn(dialog, page->getDefaultCheck(), 6);  // on its box
    EXPECT_TRUE(shows(sharedAs("Office") + "The Zor Server's default printer will not be changed."))
      << page->getInfo()->getLabel();
    txwin::clickOn(dialog, page->getEnableCheck(), 6);
    EXPECT_TRUE(shows(disabled)) << page->getInfo()->getLabel();
    EXPECT_FALSE(widgetEnabled(page->getDefaultCheck()));
    screenshot(dialog, "OptionsPrint-not-shared");
  });
}

TEST(COptionsPrintWindow, WithoutCupsTheShareBoxIsDisabled) {
  if (!zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "runs inside COptionsPrint.WithoutTheLibrary";
  onPrintingPage([](mui::MuDialog* dialog, print::COptionsPrint* page) {
    // The same text as on the fake back-end, here read from a window with real widgets.
    EXPECT_EQ(noCups, std::string(page->getInfo()->getLabel()));
    EXPECT_FALSE(widgetEnabled(page->getEnableCheck()));
    EXPECT_TRUE(page->getEnableCheck()->isChecked());
    screenshot(dialog, "OptionsPrint-no-cups");
  });
}
