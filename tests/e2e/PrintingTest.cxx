// Remote printing: the built viewer offers the private print server's
// default queue to the scripted server and prints the job it sends.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Cupsd.h"
#include "tests/support/Png.h"
#include "tests/support/ScratchDir.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Server = e2e::ServerProcess;
using e2e::display;

namespace {

  // A print job of an INI titled name and the documents, and the folder
  // the server fetches the printer offer into.
  struct JobFolders {
    explicit JobFolders(const std::string& name, int documents) {
      mkdir(dir.at("job").c_str(), 0755);
      mkdir(dir.at("offer").c_str(), 0755);
      dir.write("job/0.ini", "[Document]\nName=" + name + "\n[ZorPrinterInfo]\nRealPrinterName=Office\n");
      for (int i = 1; i <= documents; i++)
        dir.write("job/" + std::to_string(i) + ".ps", "%!PS\n%document " + std::to_string(i) + "\nshowpage\n");
    }
    std::vector<std::string> serverOptions() const {
      return {"--version", "4.1", "--extensions", "Printing", "--printer-folder", dir.at("offer"),
              "--print-job", dir.at("job")};
    }
    zortest::ScratchDir dir{"zorE2ePrint"};
  };

  std::string host() {
    char name[256] = "";
    gethostname(name, sizeof(name) - 1);
    std::string h = name;
    return h.substr(0, h.find('.'));
  }

  // What became of the windows of a title mapped on the display since the
  // watch began: how many showed, and whether each went again.
  struct WindowWatch {
    WindowWatch(e2e::TestScreen& screen, const std::string& title) : screen(screen), title(title) {
      XSelectInput(screen.display(), DefaultRootWindow(screen.display()), SubstructureNotifyMask);
      XSync(screen.display(), False);
    }
    void read() {
      Display* d = screen.display();
      XSync(d, False);
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && screen.title(e.xmap.window) == title) {
          shown++;
          showing.insert(e.xmap.window);
        } else if (e.type == UnmapNotify) {
          showing.erase(e.xunmap.window);
        }
      }
    }
    e2e::TestScreen& screen;
    std::string title;
    int shown = 0;
    std::set<Window> showing;
  };

  bool isBlack(const zortest::Rgba& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

  // The window's picture once drawn, other than before, and settled.
  zortest::Image settled(e2e::TestScreen& screen, Window w, const zortest::Image& before) {
    zortest::Image shot, last;
    e2e::pollUntil([&] {
      last = shot;
      shot = screen.grab(w);
      return !shot.empty() && !isBlack(shot.at(1, 1)) && !(shot == before) && shot == last;
    });
    return shot;
  }

  // A print error box: a top-level "Zor Viewer" kept over the session's
  // window, which the new-connection window of that title is not.
  Window errorBox(e2e::TestScreen& screen) {
    for (Window w : screen.mappedTopLevels()) {
      Window owner = None;
      if (screen.title(w) == "Zor Viewer" && XGetTransientForHint(screen.display(), w, &owner))
        return w;
    }
    return None;
  }

  // ReleaseShare of the first print job, as the server records it.
  const char* const jobReleased = "bytes=0000000900000065";

}

TEST(RemotePrinting, TheServerGetsTheQueueAndItsJobComesOutOfIt) {
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  JobFolders job("Quarterly", 1);
  Server server(job.serverOptions());
  ASSERT_FALSE(server.port.empty());
  e2e::TestScreen screen(display());
  WindowWatch progress(screen, "Zor Viewer - Print Progress");
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", "AutoReconnect=0", server.address()});
  std::vector<std::string> printed = cupsd.waitForJobs(1);
  ASSERT_EQ(1u, printed.size());
  EXPECT_EQ(0u, printed[0].find("Quarterly|"));
  EXPECT_EQ("%!PS\n%document 1\nshowpage\n", zortest::ScratchDir::read(cupsd.output("Office")));
  std::string offer = zortest::ScratchDir::read(job.dir.at("offer/Office via Zor from " + host()));
  EXPECT_NE(std::string::npos, offer.find("\nRealPrinterName=Office\n")) << offer;
  ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find(jobReleased) != std::string::npos; }));
  // The progress window came with the job and went when it was complete.
  EXPECT_TRUE(e2e::pollUntil([&] {
    progress.read();
    return progress.shown > 0 && progress.showing.empty();
  }));
  EXPECT_EQ(1, progress.shown);
  server.hangUp();
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_EQ(std::string::npos, log.find("Failed to print")) << log;
}

// The box of a refused document holds the job until the user closes it:
// the queue accepting again meanwhile, the next document prints after it.
TEST(RemotePrinting, ARefusedDocumentHasItsOwnModalBoxAndTheNextPrintsAfterIt) {
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  cupsd.accept("Office", false);
  JobFolders job("Refused", 2);
  Server server(job.serverOptions());
  e2e::TestScreen screen(display());
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", "AutoReconnect=0", server.address()});
  Window box = None;
  ASSERT_TRUE(e2e::pollUntil([&] { return (box = errorBox(screen)) != None; })) << server.record();
  zortest::Image shown = settled(screen, box, zortest::Image());
  zortest::savePng(shown, e2e::buildPath("tests/e2e/print-error-box.png"));
  // Modal: the second document waits for the box, so it is tried only
  // once the queue accepts again.
  cupsd.accept("Office", true);
  EXPECT_TRUE(cupsd.waitForJobs(1, 0).empty());
  EXPECT_EQ(std::string::npos, server.record().find(jobReleased));
  screen.focus(box);
  screen.key(XK_Return, true);
  screen.key(XK_Return, false);
  std::vector<std::string> printed = cupsd.waitForJobs(1);
  ASSERT_EQ(1u, printed.size());
  EXPECT_NE(std::string::npos, printed[0].find("|%document 2")) << printed[0];
  ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find(jobReleased) != std::string::npos; }));
  EXPECT_EQ(None, errorBox(screen));
  server.hangUp();
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_EQ(1u, e2e::count(log, "Failed to print 'Refused' to printer 'Office': ")) << log;
}

// The viewer in a private mount namespace that hides the CUPS client
// library, as the account without privileges.
TEST(RemotePrinting, WithoutTheCupsLibraryTheViewerRunsAndSaysWhy) {
  std::string lib = zortest::Cupsd::clientLibrary();
  if (geteuid() != 0 || lib.empty()) GTEST_SKIP() << "needs root and the library to hide";
  JobFolders job("Lost", 1);
  Server server(job.serverOptions());
  zortest::ScratchDir home{"zorE2e"};
  e2e::giveToNobody(home.path());
  std::string script = "mount --bind /dev/null '" + lib +
                       "' || exit 99; exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"";
  std::vector<std::string> words = {"--mount", "--propagation", "private", "sh", "-c", script,
                                    e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer"))};
  std::vector<std::string> quiet = e2e::quietOptions();
  words.insert(words.end(), quiet.begin(), quiet.end());
  words.insert(words.end(), {"Log=*:stderr:30", server.address()});
  e2e::Process viewer("/usr/bin/unshare", words, {{"HOME", home.path()}, {"DISPLAY", display()}});
  ASSERT_TRUE(e2e::pollUntil([&] {
    return server.record().find("FramebufferUpdateRequest") != std::string::npos;
  }));
  server.hangUp();
  std::string log;
  int status = viewer.finish(&log);
  ASSERT_NE(99, status) << "no private mount namespace here";
  EXPECT_EQ(0, status) << log;
  EXPECT_NE(std::string::npos, log.find("CUPS not found - print functionality will be disabled")) << log;
  EXPECT_NE(std::string::npos, log.find("Function cupsGetDests not found in cups[2] library")) << log;
  EXPECT_EQ(std::string::npos, zortest::ScratchDir::read(job.dir.at("offer")).find("RealPrinterName"));
}

// Before any connection the advanced options have a Printing page, which
// names the queue; the new-connection window's Options... opens them.
TEST(RemotePrinting, TheOptionsPrintingPageNamesTheQueueBeforeAConnection) {
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  e2e::TestScreen screen(display());
  e2e::Viewer viewer(display(), {"_EnableTest=1", "Log=*:stderr:30"});
  std::unique_ptr<zortest::MuiClient> channel;
  ASSERT_TRUE(e2e::pollUntil([&] {
    channel = e2e::channelTo(viewer.process);
    return channel->connected() && e2e::stateValue(*channel, "NewConnDlg", "shown") == "1";
  }));
  EXPECT_EQ("1\n", channel->command("click NewConnDlg.lyt1.btnLyt.options"));
  ASSERT_TRUE(e2e::pollUntil([&] { return channel->command("dialogs").find(" options\n") != std::string::npos; }))
    << channel->command("dialogs");
  // Not there in the basic form.
  EXPECT_EQ(std::string::npos, channel->command("listitems options.main.hsplit.pager").find("Printing"));
  Window optionsWindow = None;
  ASSERT_TRUE(e2e::pollUntil([&] {
    for (Window w : screen.mappedTopLevels())
      if (screen.title(w).find("Options") != std::string::npos) optionsWindow = w;
    return optionsWindow != None;
  }));
  zortest::Image basicForm = settled(screen, optionsWindow, zortest::Image());
  EXPECT_EQ("1\n", channel->command("click options.main.buttons.advanced"));
  // Lines of "index:title".
  std::istringstream pages(channel->command("listitems options.main.hsplit.pager"));
  std::string index, item;
  while (std::getline(pages, item))
    if (item.substr(item.find(':') + 1) == "Printing") index = item.substr(0, item.find(':'));
  ASSERT_NE("", index);
  EXPECT_EQ("1\n", channel->command("select options.main.hsplit.pager " + index));

  const std::string info = "options.main.hsplit.pager.printing.info";
  const std::string shared = "Your default printer will be shared as 'Office via Zor from " + host() + "'.\\n\\n";
  EXPECT_EQ(shared + "This printer will be made the Zor Server's default printer while you are connected.",
            e2e::stateValue(*channel, info, "label"));
  zortest::savePng(settled(screen, optionsWindow, basicForm), e2e::buildPath("tests/e2e/print-options-page.png"));
  const std::string page = "options.main.hsplit.pager.printing.";
  EXPECT_EQ("1\n", channel->command("click " + page + "ChangeServerDefaultPrinter.check 0"));
  EXPECT_EQ(shared + "The Zor Server's default printer will not be changed.", e2e::stateValue(*channel, info, "label"));
  EXPECT_EQ("1\n", channel->command("click " + page + "EnableRemotePrinting 0"));
  EXPECT_EQ("Your printer will not be shared.\\n\\nPrinting will not be available.", e2e::stateValue(*channel, info, "label"));
  EXPECT_EQ("0", e2e::stateValue(*channel, page + "ChangeServerDefaultPrinter.check", "enabled"));

  EXPECT_EQ("1\n", channel->command("click options.main.buttons.cancel"));
  EXPECT_EQ("1\n", channel->command("close NewConnDlg"));
  EXPECT_EQ(0, viewer.process.finish());
}
