/*
 * Runs the program again with control commands and checks what a scripted server receives from the
 * viewer already running. A table gives each command's arguments, exit status, output and expected
 * input events. The commands run one after another against the same viewer, and their events add
 * up in one list, which is compared with the server's record at the end. Input recorded before the
 * first command is left out.
 */
#include <gtest/gtest.h>

#include "tests/e2e/Process.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

// "-sendkeys" and "-sendPtr": a second run of the program types and clicks
// into the session of a running viewer of the same user.

using e2e::display;

namespace {

  // Keeps the record's order and drops other lines, such as update requests, which arrive at times
  // the test does not control.
  std::vector<std::string> inputLines(const std::string& record) {
    std::vector<std::string> out;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("KeyEvent", 0) == 0 || line.rfind("PointerEvent", 0) == 0)
        out.push_back(line);
    return out;
  }

  // Each keysym gives a press and then a release, in the record's own wording: 'H' becomes
  // "KeyEvent down=1 key=0x48" and "KeyEvent down=0 key=0x48".
  std::vector<std::string> keys(std::initializer_list<unsigned> keysyms) {
    std::vector<std::string> out;
    char line[64];
    for (unsigned k : keysyms)
      for (int down : {1, 0}) {
        snprintf(line, sizeof(line), "KeyEvent down=%d key=0x%x", down, k);
        out.push_back(line);
      }
    return out;
  }

  struct Command {
    std::vector<std::string> args;  // "PID" stands for the viewer's process id
    bool withDisplay;
    std::string output;
    int status;
    // The events expected at the server, even from a command that fails part of the way.
    std::vector<std::string> sent;
  };

}

TEST(ControlPipe, CommandsTypeAndClickIntoARunningViewer) {
  e2e::ServerProcess server({"--image", "pattern", "--connections", "0"});
  // Two sessions in one process: only the first owns the process's pipe.
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", "-ConnectInParallel", server.address(),
                                 server.address()});
  std::string pid = std::to_string(viewer.process.pid);
  std::string listening = viewer.process.waitForLineWith("Listening on ");
  EXPECT_NE(std::string::npos, listening.find("/.zor-")) << listening;
  EXPECT_NE(std::string::npos, listening.find("/zorviewer.CtrlComms." + pid)) << listening;
  EXPECT_NE("", viewer.process.waitForLineWith("Not listening: "));
  // An update request shows that a session is running, so there is something to type into.
  ASSERT_TRUE(e2e::pollUntil([&] {
    return server.record().find("FramebufferUpdateRequest") != std::string::npos;
  })) << server.record();
  size_t before = inputLines(server.record()).size();

  // Numbers in braces may be hexadecimal or decimal: 65293 is 0xff0d. Text is sent as it is
  // parsed, so "x\xff" still types the x before it fails, and "30,40,4" is sent before "10,x" is
  // refused. The lower-case "pid" is not replaced below and reaches the program as it stands.
  const std::vector<Command> commands = {
    {{"-sendkeys", "PID", "Hello"}, true, "", 0, keys({'H', 'e', 'l', 'l', 'o'})},
    {{"-sendkeys", "PID", "ls\\{0xff0d}"}, true, "", 0, keys({'l', 's', 0xff0d})},
    {{"-sendkeys", "PID", "\\{65293 65289}"}, true, "", 0, keys({0xff0d, 0xff09})},
    {{"-SENDKEYS", "PID", "a\\\\b\xc3\xa9", "ignored"}, false, "", 0, keys({'a', '\\', 'b', 0xe9})},
    {{"-sendkeys", "PID", "\\q"}, true, "Failed to parse integer\n", 1, {}},
    {{"-sendkeys", "PID"}, true, "Missing argument to '-sendkeys'.\n", 1, {}},
    {{"-sendkeys", "PID", "x\xff"}, true, "Invalid UTF-8 in keys text at byte 1\n", 1, keys({'x'})},
    {{"-sendkeys", "pid", "x"}, true, "Bad argument 'pid'.\n", 1, {}},
    {{"-sendPtr", "PID", "10,20", "10,20,1", "10,20"}, true, "", 0,
     {"PointerEvent mask=0 x=10 y=20", "PointerEvent mask=1 x=10 y=20",
      "PointerEvent mask=0 x=10 y=20"}},
    {{"-sendPtr", "PID", "30,40,4", "10,x"}, true, "Bad argument '10,x'.\n", 1,
     {"PointerEvent mask=4 x=30 y=40"}},
    {{"-sendPtr", "PID", "10,20,"}, true, "Bad argument '10,20,'.\n", 1, {}},
    {{"-sendPtr", "PID", "10"}, true, "Bad argument '10'.\n", 1, {}},
  };
  std::vector<std::string> expected;
  for (const Command& c : commands) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "PID") a = pid;
    // The command gets the running viewer's home; an empty DISPLAY shows that it can do its work
    // without an X server.
    std::map<std::string, std::string> env = {{"HOME", viewer.home.path()},
                                              {"DISPLAY", c.withDisplay ? display() : ""}};
    e2e::Process client(e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer")), args, env,
                        true);
    std::string output;
    EXPECT_EQ(c.status, client.finish(&output)) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(c.output, output) << c.args[0] << " " << c.args.back();
    // Grows before the wait, so the count below includes this command's events; for one that sends
    // nothing the wait is over at once.
    expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    // Each command's events are in before the next one starts.
    EXPECT_TRUE(e2e::pollUntil(
      [&] { return inputLines(server.record()).size() >= before + expected.size(); }))
      << c.args.back();
  }
  std::vector<std::string> got = inputLines(server.record());
  got.erase(got.begin(), got.begin() + before);
  // The waits only count lines; this comparison also checks content and order. Both sessions use
  // this server, so a command reaching both would show its events twice.
  EXPECT_EQ(expected, got);
}
