// "S&ave Connection..." in the F8 menu of the running program: without the
// address book the connection goes through the save dialog into a .zor
// file, which a later run opens with -config.
#include <gtest/gtest.h>

#include "tests/e2e/RunningSession.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <string>
#include <vector>

using e2e::count;

TEST(SaveConnection, TheSaveDialogWritesAPrivateFileThatALaterRunOpens) {
  struct Case {
    std::vector<std::string> options;
    bool addressBookTried;
  } cases[] = {{{"UseAddrBook=0"}, false}, {{}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addressBookTried);
    e2e::RunningSession run(c.options, {"--connections", "2"});
    ASSERT_NE(None, run.shownDesktop());
    std::vector<Window> before = run.screen.mappedTopLevels();
    ASSERT_TRUE(run.chooseFromMenu(XK_a));
    Window dialog = run.newWindow(before);
    ASSERT_NE(None, dialog);
    EXPECT_EQ("Zor Viewer - Save Connection", run.screen.title(dialog));
    run.screen.focus(dialog);
    run.screen.type("conn");
    run.tap(XK_Return);
    std::string file = run.viewer.home.at("conn.zor");
    ASSERT_TRUE(e2e::pollUntil([&] { return access(file.c_str(), F_OK) == 0; }));
    EXPECT_EQ(0600, zortest::ScratchDir::modeOf(file) & 0777);
    std::string text = zortest::ScratchDir::read(file);
    EXPECT_NE(std::string::npos, text.find("Host=" + run.server.address() + "\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("Password")) << text;
    run.server.hangUp();
    std::string log;
    EXPECT_EQ(0, run.viewer.process.finish(&log));
    // No address book lies beside the program.
    EXPECT_EQ(c.addressBookTried ? 1u : 0u, count(log, "Error contacting/launching address book: ")) << log;

    e2e::Viewer later(e2e::display(), {"-config", file}, run.viewer.home);
    EXPECT_TRUE(e2e::pollUntil([&] {
      return run.screen.findDesktopWindow(e2e::RunningSession::desktopName, 640, 480) != None;
    }));
    EXPECT_TRUE(run.recorded("ClientInit", 2));
    run.server.hangUp();
    EXPECT_EQ(0, later.process.finish());
  }
}
