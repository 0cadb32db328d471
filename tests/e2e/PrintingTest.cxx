// Remote printing: the built viewer offers the private print server's
// default queue to the scripted server and prints the job it sends.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Cupsd.h"
#include "tests/support/ScratchDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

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
  std::vector<std::string> printed = cupsd.waitForJobs(1, 20000);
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

TEST(RemotePrinting, EveryDocumentTheQueueRefusesIsReportedOnce) {
  zortest::Cupsd cupsd;
  cupsd.addQueue("Office");
  cupsd.accept("Office", false);
  JobFolders job("Refused", 2);
  Server server(job.serverOptions());
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", "AutoReconnect=0", server.address()});
  ASSERT_TRUE(e2e::pollUntil([&] { return server.record().find(jobReleased) != std::string::npos; }));
  server.hangUp();
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  // The user's report of each failure; without windows it is a log line.
  const std::string report = "PrintReports: Failed to print 'Refused' to printer 'Office': ";
  EXPECT_EQ(2u, e2e::count(log, report)) << log;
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
  e2e::Process viewer("/usr/bin/unshare",
                      {"--mount", "--propagation", "private", "sh", "-c", script,
                       e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer")), "Log=*:stderr:30",
                       "AutoReconnect=0", "WarnUnencrypted=0", "HideCloseAlert=1", server.address()},
                      {{"HOME", home.path()}, {"DISPLAY", display()}});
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
