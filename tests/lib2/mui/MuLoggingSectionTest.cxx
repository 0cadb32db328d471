/*
 * Runs the logging page inside a real configuration dialog on the fake backend. Parameters live in
 * one configuration; the tests either click the page's widgets and read the parameters, or set
 * parameters, call refresh() and read the widgets. The Ok tests go further: they press the
 * dialog's own button and count how often it applied, while a hook answers any message box that
 * opens. What counts as changed depends on when resetModified() is called relative to setParam(),
 * so that order matters in both Ok tests.
 */
#include "lib2/mui/MuLoggingSection.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuStatic.h"
#include "tests/lib2/mui/ConfigDialogFixture.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

  using namespace mui;

  using configtest::Dialog;

  class MuLoggingSectionTest : public fake::Test {
  protected:
    // The body runs once all members exist, so the parameters are already in conf when the
    // sections are built. On the way out d goes first, being declared after the parameters and
    // conf.
    MuLoggingSectionTest() {
      d.setConfiguration(&conf);
      auto* top = new MuConfigSection(&d, nullptr, "troubleshooting", "Troubleshooting", 100);
      d.addSection(top);
      logging = new MuLoggingSection(&d, top, "logging", "Create logs");
      d.addSection(logging);
      d.show();
    }
    // Clicks the fake widget, so the section is told of the choice and writes the parameter; no
    // test has to send the event itself.
    void pick(MuCheck* radio) { static_cast<fake::Check*>(radio)->click(); }
    std::string info() { return logging->getFileInfo()->getLabel(); }
    bool enabled(MuElement* e) { return fake::peer(e)->enabled; }

    plat::Configuration conf{"Working"};
    plat::StringParameter log{"Log", "what to log", "*:stderr:30", false, &conf};
    plat::StringParameter logDir{"LogDir", "where", "/var/log", false, &conf};
    plat::StringParameter logFile{"LogFile", "which", "viewer.log", false, &conf};
    Dialog d;
    MuLoggingSection* logging;
  };

  TEST_F(MuLoggingSectionTest, TheRadiosFollowTheLogValue) {
    EXPECT_TRUE(logging->getDefault()->isChecked());
    EXPECT_FALSE(enabled(logging->getValue()));
    EXPECT_STREQ("*:stderr:30", logging->getValue()->getText());
    pick(logging->getFull());
    EXPECT_STREQ("*:file:100", log.getValueStr());
    EXPECT_EQ(plat::PreferencePriority, log.getPriority());
    EXPECT_STREQ("*:file:100", logging->getValue()->getText());
    EXPECT_FALSE(enabled(logging->getValue()));
    // Custom only opens the edit: the value stays "*:file:100" until something is typed. Default,
    // picked below, drops the stored preference, so the built-in text returns.
    pick(logging->getCustom());
    EXPECT_TRUE(enabled(logging->getValue()));
    EXPECT_STREQ("*:file:100", log.getValueStr());
    pick(logging->getDefault());
    EXPECT_EQ(plat::DefaultPriority, log.getPriority());
    EXPECT_STREQ("*:stderr:30", logging->getValue()->getText());

    // This value is neither the built-in one nor "*:file:100", so Custom is the radio left to show
    // it. It is set behind the page's back, hence the refresh().
    log.setParam("Net:file:50", plat::PreferencePriority);
    logging->refresh();
    EXPECT_TRUE(logging->getCustom()->isChecked());
    EXPECT_FALSE(logging->getDefault()->isChecked());
    EXPECT_TRUE(enabled(logging->getValue()));
  }

  TEST_F(MuLoggingSectionTest, PolicyLocksTheRadiosAndTheEdit) {
    log.setParam("*:file:100", plat::PolicyPriority);
    logging->refresh();
    EXPECT_TRUE(logging->getFull()->isChecked());
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // could not deduce one.
    for (MuElement* e : {static_cast<MuElement*>(logging->getDefault()),
                         static_cast<MuElement*>(logging->getFull()),
                         static_cast<MuElement*>(logging->getCustom()),
                         static_cast<MuElement*>(logging->getValue())})
      EXPECT_TRUE(e->isLocked()) << e->getName();
    EXPECT_TRUE(logging->isLocked());
  }

  TEST_F(MuLoggingSectionTest, ThePathJoinsDirectoryAndFileOnce) {
    struct Case {
      const char* dir;
      const char* file;
      const char* path;
    };
    // An absolute file name ignores the directory, a trailing slash is not doubled, and an empty
    // directory still leaves the leading slash, giving "/v.log".
    const Case cases[] = {
      {"/var/log", "/abs/v.log", "/abs/v.log"},
      {"/var/log", "v.log", "/var/log/v.log"},
      {"/var/log/", "v.log", "/var/log/v.log"},
      {"", "v.log", "/v.log"},
    };
    for (const Case& c : cases) {
      logDir.setParam(c.dir, plat::PreferencePriority);
      logFile.setParam(c.file, plat::PreferencePriority);
      EXPECT_STREQ(c.path, logging->logFilePath());
    }
    // The last case is still in force here, so the path in the page's text is "/v.log".
    logging->refresh();
    EXPECT_NE(std::string::npos, info().find("/v.log")) << info();
    EXPECT_NE(std::string::npos, info().find("the following will be created")) << info();
  }

  // As file logging does, the page passes over a value naming a variable
  // that is not set for the built-in one, and names the value it passed
  // over; a built-in value that cannot be used either is shown, not fatal.
  TEST_F(MuLoggingSectionTest, AnUnsetVariableIsNamedAndTheBuiltInPlaceShown) {
    unsetenv("ZOR_TEST_NO_SUCH_DIR");
    logDir.setParam("$ZOR_TEST_NO_SUCH_DIR/logs", plat::PreferencePriority);
    logging->refresh();
    EXPECT_EQ(0u, info().find("LogDir \"$ZOR_TEST_NO_SUCH_DIR/logs\" not used: "
                              "unknown environment variable: ZOR_TEST_NO_SUCH_DIR\n")) << info();
    EXPECT_NE(std::string::npos, info().find("/var/log/viewer.log")) << info();

    // Setting at default priority replaces the built-in value itself, while the preference set
    // above stays. Now neither can be expanded, and the page shows just the error.
    logDir.setParam("$ZOR_TEST_NO_SUCH_DIR", plat::DefaultPriority);
    logging->refresh();
    EXPECT_EQ("unknown environment variable: ZOR_TEST_NO_SUCH_DIR", info());
    // Pressing the folder button without a usable path leaves the message as it was.
    logging->getOpen()->notify(logging->getOpen(), MuElement::Activated);
    EXPECT_EQ("unknown environment variable: ZOR_TEST_NO_SUCH_DIR", info());
    setenv("ZOR_TEST_NO_SUCH_DIR", "/home/x", 1);
    // The path is worked out anew on each call: with the variable set, the preference expands to
    // /home/x/logs and no refresh() is needed.
    EXPECT_STREQ("/home/x/logs/viewer.log", logging->logFilePath());
    EXPECT_TRUE(logging->pathProblems().empty());
    unsetenv("ZOR_TEST_NO_SUCH_DIR");
  }

  // Ok with a value that names an unset variable is refused in a box that
  // names it; nothing is applied and the dialog stays.
  TEST_F(MuLoggingSectionTest, OkRefusesAPathValueThatCannotBeExpanded) {
    unsetenv("ZOR_TEST_NO_SUCH_DIR");
    setenv("ZOR_TEST_LOG_DIR", "/home/x", 1);
    struct Case {
      plat::StringParameter* param;
      const char* value;
      const char* message;  // null: accepted
    };
    const Case cases[] = {
      {&logDir, "$ZOR_TEST_NO_SUCH_DIR/x",
       "LogDir cannot be set to \"$ZOR_TEST_NO_SUCH_DIR/x\": unknown environment variable: ZOR_TEST_NO_SUCH_DIR"},
      {&logFile, "${ZOR_TEST_NO_SUCH_DIR}.log",
       "LogFile cannot be set to \"${ZOR_TEST_NO_SUCH_DIR}.log\": unknown environment variable: ZOR_TEST_NO_SUCH_DIR"},
      {&logDir, "$ZOR_TEST_LOG_DIR/logs", nullptr},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      std::vector<std::string> shown;
      // Stands in for the user while a box is open: it notes the text, then presses OK. The ASSERT
      // leaves only this lambda, not the test.
      fake::Dialog::modalLoop = [&](fake::Dialog* box) {
        MuElement* text = box->findChild("main.frame.split.info.msg");
        shown.push_back(text && text->getLabel() ? text->getLabel() : "<no text>");
        MuElement* ok = box->findChild("main.buttons.ok");
        ASSERT_NE(nullptr, ok);
        ok->notify(ok, MuElement::Activated);
      };
      // The baseline is taken before the value is set, so Ok sees the value as a change made in
      // this dialog and checks it. The next test swaps the two steps and gets no box.
      d.resetModified();
      int applied = d.applies;
      c.param->setParam(c.value, plat::PreferencePriority);
      d.updateModified();
      MuElement* ok = d.getDialog()->findChild("main.buttons.ok");
      ok->notify(ok, MuElement::Activated);
      if (c.message) {
        EXPECT_EQ(std::vector<std::string>{c.message}, shown);
        EXPECT_EQ(applied, d.applies);
        EXPECT_TRUE(d.getDialog()->isShown());
      } else {
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(applied + 1, d.applies);
      }
      // Back to the built-in value, or the refused one would still be there when the next case is
      // judged.
      c.param->unset(plat::PreferencePriority);
    }
    // The hook refers to locals of this test, so it is cleared before they go.
    fake::Dialog::modalLoop = nullptr;
    unsetenv("ZOR_TEST_LOG_DIR");
  }

  // A value stored before the dialog loaded is passed over where it is
  // used: Ok applies other changes without a box.
  TEST_F(MuLoggingSectionTest, AStoredPathValueThatCannotBeExpandedBlocksNoOtherChange) {
    unsetenv("ZOR_TEST_NO_SUCH_DIR");
    int boxes = 0;
    fake::Dialog::modalLoop = [&](fake::Dialog* box) {
      boxes++;
      MuElement* ok = box->findChild("main.buttons.ok");
      ASSERT_NE(nullptr, ok);
      ok->notify(ok, MuElement::Activated);
    };
    for (plat::StringParameter* stored : {&logDir, &logFile}) {
      SCOPED_TRACE(stored->getName());
      stored->setParam("$ZOR_TEST_NO_SUCH_DIR/x", plat::PreferencePriority);
      d.resetModified();
      int applied = d.applies;
      // Gives Ok an unrelated change to apply, with the bad path already part of the baseline.
      pick(logging->getFull());
      MuElement* ok = d.getDialog()->findChild("main.buttons.ok");
      ok->notify(ok, MuElement::Activated);
      EXPECT_EQ(0, boxes);
      EXPECT_EQ(applied + 1, d.applies);
      pick(logging->getDefault());
      stored->unset(plat::PreferencePriority);
    }
    fake::Dialog::modalLoop = nullptr;
  }

  TEST_F(MuLoggingSectionTest, TheFolderButtonIsHiddenForTheSuperuser) {
    // Whether the button shows depends on who runs the tests, so the check means something only
    // with effective user id 0.
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    EXPECT_FALSE(logging->getOpen()->isShown());
  }

}
