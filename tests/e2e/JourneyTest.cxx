// One user's way through the running program against a scripted server
// that offers everything: started without a host, the user connects from
// the new-connection window, gives the password, changes an option, sends
// and fetches files, chats, prints, offers a disk and closes the session.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Session.h"
#include "tests/support/Cupsd.h"
#include "tests/support/Image.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScratchDir.h"

#include <X11/keysym.h>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using zortest::ScratchDir;

namespace {

  // What the server offers and where it puts what it gets.
  struct Folders {
    Folders() {
      for (const char* name : {"pushed", "sent", "received", "offer", "job", "fetch"})
        mkdir(dir.at(name).c_str(), 0755);
      dir.write("pushed/report.txt", "pushed to the viewer\n");
      dir.write("sent/notes.txt", "sent to the server\n");
      dir.write("job/0.ini", "[Document]\nName=Journey\n[ZorPrinterInfo]\nRealPrinterName=Office\n");
      dir.write("job/1.ps", "%!PS\n%journey\nshowpage\n");
      std::string disk;
      for (int i = 0; i < 3 * 2048; i++) disk += static_cast<char>(i % 251);
      dir.write("disk.img", disk);
      e2e::giveToNobody(dir.path());
      char real[PATH_MAX];
      if (realpath(dir.at("disk.img").c_str(), real)) diskPath = real;
    }
    std::vector<std::string> serverOptions() const {
      return {"--version",       "4.1",
              "--security",      "2",
              "--password",      "secret",
              "--extensions",    "FileTransfer,Printing,Chat,MStorageC",
              "--share-folder",  dir.at("pushed"),
              "--fetch-folder",  dir.at("received"),
              "--printer-folder", dir.at("offer"),
              "--print-job",     dir.at("job"),
              "--chat-flags",    "3",
              "--chat-flags-on-line", "2",
              "--read-storage",  dir.at("drive")};
    }
    ScratchDir dir{"zorE2eJourney"};
    std::string diskPath;
  };

  // Whether the channel lists a dialog of the name (waiting for it).
  bool listed(zortest::MuiClient& channel, const std::string& name) {
    return e2e::pollUntil([&] { return channel.command("dialogs").find(" " + name + "\n") != std::string::npos; });
  }

}

TEST(Journey, FromTheNewConnectionWindowThroughEveryToolToTheClose) {
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  Folders folders;
  e2e::Session run(folders.serverOptions(),
                   {"_EnableTest=1", "AutoSelect=0", "FullColor=1", "FetchDir=" + folders.dir.at("fetch")}, false);

  // No host: the new-connection window takes one.
  std::unique_ptr<zortest::MuiClient> channel;
  ASSERT_TRUE(e2e::pollUntil([&] {
    channel = e2e::channelTo(run.viewer.process);
    return channel->connected();
  }));
  ASSERT_TRUE(listed(*channel, "NewConnDlg"));
  Window newConnection = run.window("Zor Viewer");
  ASSERT_NE(None, newConnection);
  run.screen.focus(newConnection);
  run.screen.type(run.server.address());
  run.tap(XK_Return);

  // The password prompt.
  ASSERT_TRUE(listed(*channel, "PasswdDlg"));
  Window prompt = run.window("Zor Viewer - Authentication");
  ASSERT_NE(None, prompt);
  run.screen.focus(prompt);
  run.screen.type("secret");
  run.tap(XK_Return);

  // The desktop shows the served picture; the file-transfer window that
  // the pushed share brings up covers all but its edges.
  ASSERT_TRUE(run.findDesktop());
  const zortest::Rect corner{0, 0, 640, 40};
  zortest::Image served = zortest::Image::testPattern(640, 480).crop(corner);
  EXPECT_TRUE(e2e::pollUntil([&] {
    Window drawn = run.screen.findDesktopWindow("scripted desktop", 640, 480);
    return drawn != None && e2e::sameColours(run.screen.grab(drawn).crop(corner), served);
  }));
  ASSERT_TRUE(run.ready());

  // The F8 menu's "&Options...": the menu key becomes F9, applied with Ok.
  ASSERT_TRUE(run.choose(XK_o));
  ASSERT_TRUE(listed(*channel, "options"));
  const std::string menuKey = "options.main.hsplit.pager.basic.inputs.layout.menukey";
  ASSERT_EQ("1\n", channel->command("select " + menuKey + " 9"));
  EXPECT_NE(std::string::npos, channel->command("state " + menuKey).find("F9"));
  ASSERT_EQ("1\n", channel->command("click options.main.buttons.ok"));
  ASSERT_TRUE(run.gone("Zor Viewer - Options"));
  ASSERT_TRUE(run.ready());
  run.tap(XK_F8);
  ASSERT_TRUE(run.recorded("KeyEvent down=0 key=0xffc5"));
  run.menuKey = XK_F9;

  // Files: the pushed share lands in FetchDir, a folder sent reaches the server.
  EXPECT_TRUE(e2e::pollUntil([&] {
    return ScratchDir::read(folders.dir.at("fetch/pushed/report.txt")) == "pushed to the viewer\n";
  }));
  ASSERT_TRUE(run.sendFiles(folders.dir.at("sent")));
  EXPECT_TRUE(e2e::pollUntil([&] {
    return ScratchDir::read(folders.dir.at("received/sent/notes.txt")) == "sent to the server\n";
  }));

  // A chat line typed into the bar the server opens.
  ASSERT_TRUE(run.choose(XK_r));
  ASSERT_TRUE(run.recorded("ExtensionMessage name=Chat bytes=00\n"));
  ASSERT_TRUE(listed(*channel, "chatwindow"));
  run.screen.type("hi");
  run.tap(XK_Return);
  EXPECT_TRUE(run.recorded("ExtensionMessage name=Chat bytes=01000000026869\n"));

  // The server's print job comes out of the local spooler.
  std::vector<std::string> printed = cupsd.waitForJobs(1);
  ASSERT_EQ(1u, printed.size());
  EXPECT_EQ(0u, printed[0].find("Journey|"));
  EXPECT_EQ("%!PS\n%journey\nshowpage\n", ScratchDir::read(cupsd.output("Office")));

  // A disk image offered through "&Virtual Media..." is read back whole.
  ASSERT_TRUE(run.choose(XK_v));
  ASSERT_TRUE(run.choosePath("Zor Viewer - Zor Virtual Media: choose device", folders.diskPath));
  EXPECT_TRUE(e2e::pollUntil([&] {
    return ScratchDir::read(folders.dir.at("drive")) == ScratchDir::read(folders.dir.at("disk.img"));
  }));

  // "&Close Zor Viewer" ends the session and the program.
  ASSERT_TRUE(run.choose(XK_c));
  std::string log;
  EXPECT_EQ(0, run.viewer.process.finish(&log)) << log;
  EXPECT_EQ(1u, e2e::count(run.server.record(), "Disconnected"));
}
