/*
 * Checks the print feature with no server or printer at hand: its options, the report objects its
 * modules get, and when its page joins the options dialog. A feature registers its options first,
 * then makes one module for each session, which takes its reports from a factory shared by all
 * features. That factory is static, so the test that sets it also has to clear it.
 */
#include "libs/print/CFeaturePrint.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/ConfigParameter.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/cmisc/COptionsDlgCommon.h"
#include "libs/print/CModulePrint.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"
#include "tests/lib2/mui/ConfigDialogFixture.h"
#include "tests/lib2/mui/FakeBackend.h"
#include "libs/vwr/CFeatureMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(CFeaturePrint, ThreeOptionsOnByDefaultDescribedInTheUsersLanguage) {
  // The descriptions compared below are English, so the language is set before the options are
  // registered.
  loc::LocaleSetter english("en");
  vwr::CConnOptions options(nullptr);
  vwr::CFeatureMgr mgr;
  print::CFeaturePrint* feature = new print::CFeaturePrint(&mgr);
  EXPECT_STREQ("Print", feature->getName());
  feature->registerParameters(options);
  struct Case {
    const char* name;
    const char* description;
  } cases[] = {
    {"EnableRemotePrinting",
     "Allow a connected user to print to a local printer, if Zor Server provides this feature."},
    {"ChangeServerDefaultPrinter",
     "If printing is enabled, request to change the host computer's default printer to the default printer of this computer."},
    {"ScalePrintOutput", "Scale print output to the paper size of this computer's printer."},
  };
  for (const Case& c : cases) {
    plat::BoolParameter* p = options.getBoolParameter(c.name);
    // Nothing has set a value yet, so this reads the default.
    EXPECT_TRUE(*p) << c.name;
    EXPECT_STREQ(c.description, p->getDescription()) << c.name;
  }
}

namespace {

  // Reports that count how many exist, with the message boxes they got.
  struct CountedReports : print::LogPrintReports {
    explicit CountedReports(cmisc::MsgBox* m) : msgBox(m) { alive++; }
    ~CountedReports() override { alive--; }
    cmisc::MsgBox* msgBox;
    static int alive;
  };
  int CountedReports::alive = 0;

  // The session lives on the test's stack, so its end leaves nothing to delete here.
  struct Owner : vwr::CSessionCallback {
    void sessionEnded(vwr::CSession*) override {}
  };

  // The dialog model's fake back-end on a thread of its own: this program's
  // main thread has the protocol tests' timers already.
  struct Backend : fake::Test {
    // An empty body makes the fixture an ordinary class that the test can create itself, on the
    // thread it chooses.
    void TestBody() override {}
  };

}

TEST(CFeaturePrint, EachSessionsReportsComeFromTheFactoryWithItsMessageBoxesAndGoWithItsModule) {
  // The cast gives the lambda the base pointer as its return type, as the factory needs.
  print::CFeaturePrint::setReportsFactory([](vwr::CSession*, cmisc::MsgBox* m) {
    return static_cast<print::PrintReports*>(new CountedReports(m));
  });
  Owner owner;
  vwr::CSession session(&owner, nullptr, nullptr);
  vwr::CFeatureMgr mgr;
  auto* msgBox = new cmisc::CFeatureMsgBoxGax(&mgr);
  // The message box module comes before the print module, because the factory is handed this
  // session's message boxes when the print module is made.
  msgBox->createModule(&session);
  auto* feature = new print::CFeaturePrint(&mgr, msgBox);
  feature->registerParameters(session.options);
  feature->createModule(&session);
  auto* module = static_cast<print::CModulePrint*>(feature->findModule(&session));
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(1, CountedReports::alive);
  // The reports in use are the ones the module owns, so they go when it goes.
  EXPECT_EQ(module->ownedReports.get(), module->reports);
  ASSERT_NE(nullptr, msgBox->getMsgBox(&session));
  EXPECT_EQ(msgBox->getMsgBox(&session), static_cast<CountedReports*>(module->reports)->msgBox);
  msgBox->removeModules(&session);
  feature->removeModules(&session);
  // Removing the session's module must have run the destructor, taking the count from 1 back to 0.
  EXPECT_EQ(0, CountedReports::alive);
  // Left in place, the factory would give CountedReports to sessions of later tests.
  print::CFeaturePrint::setReportsFactory(nullptr);
}

TEST(CFeaturePrint, ThePrintingPageIsAddedWhileEnabledAndNotConnected) {
  std::thread([] {
    Backend backend;
    vwr::CFeatureMgr mgr;
    vwr::CConnOptions options(nullptr);
    auto* feature = new print::CFeaturePrint(&mgr);
    feature->registerParameters(options);
    // Each call builds a new dialog, so no page is left from the call before. Titles are joined,
    // so a page added twice would give "PrintingPrinting" and fail.
    auto pages = [&](bool enabled, bool connected) {
      feature->setEnabled(enabled);
      configtest::Dialog d;
      d.setConfiguration(&options);
      cmisc::addCommonSections(&d, &options, true, connected, false, nullptr);
      std::string names;
      for (mui::MuConfigSection* s : d.topLevelSections())
        if (std::string(s->getName()) == "printing") names += s->getTitle();
      return names;
    };
    EXPECT_EQ("Printing", pages(true, false));
    // Enabled alone is not enough: during a connection the page is left out.
    EXPECT_EQ("", pages(true, true));
    EXPECT_EQ("", pages(false, false));
  }).join();
}
