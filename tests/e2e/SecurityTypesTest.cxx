#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Image.h"
#include "tests/support/KerberosRealm.h"

#include <X11/keysym.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using e2e::display;

namespace {

  const int width = 181, height = 133;
  const char* const desktopName = "zorE2e types";

  std::unique_ptr<e2e::ServerProcess> serve(const std::string& version, int type,
                                            std::vector<std::string> more) {
    std::vector<std::string> options = {"--version", version, "--security", std::to_string(type),
                                        "--user", "user", "--password", "secret",
                                        "--name", desktopName, "--connections", "0",
                                        "--size", std::to_string(width) + "x" + std::to_string(height)};
    options.insert(options.end(), more.begin(), more.end());
    return std::make_unique<e2e::ServerProcess>(options);
  }

  // host: as the user types the server's name.
  std::vector<std::string> viewerArgs(const e2e::ServerProcess& server, std::vector<std::string> more,
                                      const std::string& host = "127.0.0.1") {
    std::vector<std::string> args = {"_EnableTest=1", "Log=*:stderr:30", "UserName=user",
                                     "FullColor=1", "AutoSelect=0"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(host + "::" + server.port);
    return args;
  }

  // What the user met on the way to the desktop.
  struct Met {
    int identityQuestions = 0;
    int passwordWindows = 0;
  };

  // Answers the identity question and the password window as they come,
  // until the desktop shows the served picture.
  bool reachDesktop(e2e::Process& viewer, Met& met) {
    e2e::TestScreen screen(display());
    const zortest::Image served = zortest::Image::testPattern(width, height);
    std::unique_ptr<zortest::MuiClient> channel;
    bool typed = false;
    return e2e::pollUntil([&] {
      if (!channel || !channel->connected()) {
        channel = e2e::channelTo(viewer);
        if (!channel->connected()) return false;
      }
      if (channel->command("state SecurityDlg").find("shown 1") == 0) {
        met.identityQuestions++;
        channel->command("click SecurityDlg.vlay.buttons.continue");
      }
      if (!typed && channel->command("state PasswdDlg").find("shown 1") == 0) {
        for (Window w : screen.mappedTopLevels())
          if (screen.title(w) == "Zor Viewer - Authentication") {
            met.passwordWindows++;
            typed = true;
            screen.focus(w);
            screen.type("secret");
            screen.key(XK_Return, true);
            screen.key(XK_Return, false);
          }
      }
      Window desktop = screen.findDesktopWindow(desktopName, width, height);
      if (desktop == None) return false;
      for (Window top : screen.mappedTopLevels()) {
        if (screen.title(top).find(desktopName) != 0) continue;
        zortest::Image shown = screen.grab(top);
        for (int y = 0; y < height; y++)
          for (int x = 0; x < width; x++) {
            const zortest::Rgba &a = shown.at(x, y), &b = served.at(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
          }
        return true;
      }
      return false;
    }, 30000);
  }

  // Ends a run; the server's record of it.
  std::string finish(e2e::ServerProcess& server, e2e::Process& viewer, std::string* log) {
    server.hangUp();
    EXPECT_EQ(0, viewer.finish(log)) << *log;
    return server.record();
  }

}

namespace {

  struct TypeCase {
    std::string version;
    int type;
    std::vector<std::string> serverOptions, viewerOptions;
    bool password;
  };

  // Each type at 3.8 and 4.1, a case of its own: a whole session under a
  // sanitizer each, on a busy machine they would outlast a test's limit
  // together.
  std::vector<TypeCase> typeCases() {
    const TypeCase types[] = {
      {"", 5, {}, {}, true},    // RA2_128
      {"", 129, {}, {}, true},  // RA2_256
      {"", 13, {}, {}, true},   // RA2r_128
      {"", 6, {}, {}, true},    // RA2ne_128
      {"", 9, {"--ticket", "000102030405060708000000"}, {"Ticket=000102030405060708000000"}, false},
      {"", 3, {"--s3", "01020304:a1a2a3a4a5a6a7a8"}, {"s3=040102030408a1a2a3a4a5a6a7a8"}, false},
      {"", 30, {}, {}, true},   // Ard
      // No library at /etc/zor/ssolib: user name and password.
      {"", 11, {}, {}, true},   // SSO_128
    };
    std::vector<TypeCase> out;
    for (const char* version : {"3.8", "4.1"}) {
      for (TypeCase c : types) {
        c.version = version;
        out.push_back(c);
      }
    }
    return out;
  }

  void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.version << " type " << c.type; }

  std::string typeCaseName(const ::testing::TestParamInfo<TypeCase>& info) {
    std::string version = info.param.version;
    version.erase(version.find('.'), 1);
    return "v" + version + "_type" + std::to_string(info.param.type);
  }

  class ViewerSecurityType : public ::testing::TestWithParam<TypeCase> {};

}

// The new server is asked about, the password window answered where the
// type wants credentials.
TEST_P(ViewerSecurityType, ShowsTheServedImage) {
  const TypeCase& c = GetParam();
  std::unique_ptr<e2e::ServerProcess> server = serve(c.version, c.type, c.serverOptions);
  e2e::Viewer viewer(display(), viewerArgs(*server, c.viewerOptions));
  Met met;
  EXPECT_TRUE(reachDesktop(viewer.process, met)) << server->record();
  // A new server: its identity is always asked about.
  EXPECT_GT(met.identityQuestions, 0);
  EXPECT_EQ(c.password ? 1 : 0, met.passwordWindows);
  std::string log;
  std::string record = finish(*server, viewer.process, &log);
  EXPECT_NE(std::string::npos, record.find("SecurityChoice type=" + std::to_string(c.type))) << record;
  EXPECT_NE(std::string::npos, record.find("AuthResponse ok=1")) << record;
  EXPECT_EQ(std::string::npos, log.find("secret")) << log;
}

INSTANTIATE_TEST_SUITE_P(EachType, ViewerSecurityType, ::testing::ValuesIn(typeCases()), typeCaseName);

namespace {

  // The viewer as the account without privileges in a private mount
  // namespace whose /etc has "zor/ssolib", a link to the system's GSS-API
  // library; the realm's files are handed to that account.
  std::unique_ptr<e2e::Process> viewerWithSsoLibrary(zortest::KerberosRealm& realm,
                                                     zortest::ScratchDir& home,
                                                     const std::vector<std::string>& args) {
    e2e::giveToNobody(realm.dir());
    e2e::giveToNobody(home.path());
    std::string script =
      "mount -t tmpfs tmpfs /mnt && cp -a /etc /mnt/etc && mkdir /mnt/etc/zor && "
      "ln -s /usr/lib/x86_64-linux-gnu/libgssapi_krb5.so.2 /mnt/etc/zor/ssolib && "
      "mount --bind /mnt/etc /etc || exit 99; "
      "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"";
    std::vector<std::string> words = {"--mount", "--propagation", "private", "sh", "-c", script,
                                      e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer"))};
    std::vector<std::string> quiet = e2e::quietOptions();
    words.insert(words.end(), quiet.begin(), quiet.end());
    words.insert(words.end(), args.begin(), args.end());
    return std::make_unique<e2e::Process>("/usr/bin/unshare", words,
                                          std::map<std::string, std::string>{
                                            {"HOME", home.path()}, {"DISPLAY", display()}});
  }

}

// With the user's ticket the types, and method 4 at 5.0, sign on without a
// password window. Without one the types fall back to user name and
// password; method 4 ends unsigned and the server's next AuthRequest asks
// for them. The server names "host/localhost", so the user connects to
// "localhost".
TEST(ViewerSecurityTypes, SingleSignOnWithTheRealmsTicket) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for the private /etc";
  for (bool ticket : {true, false}) {
    for (const std::string version : {"3.8", "4.1", "5.0"}) {
      SCOPED_TRACE(version + (ticket ? " with a ticket" : " without a ticket"));
      bool method4 = version == "5.0";
      zortest::KerberosRealm realm;
      if (!ticket) realm.forgetTicket();
      std::vector<std::string> requests;
      if (method4) requests = {"--auth-request", "1:4"};
      if (method4 && !ticket) requests.insert(requests.end(), {"--auth-request", "1:1=0101"});
      std::unique_ptr<e2e::ServerProcess> server = serve(version, 11, requests);
      zortest::ScratchDir home{"zorE2e"};
      std::unique_ptr<e2e::Process> viewer =
        viewerWithSsoLibrary(realm, home, viewerArgs(*server, {}, "localhost"));
      Met met;
      bool reached = reachDesktop(*viewer, met);
      std::string log;
      std::string record = finish(*server, *viewer, &log);
      ASSERT_NE(std::string::npos, log.find("Bind to")) << log;
      EXPECT_TRUE(reached) << record << log;
      EXPECT_EQ(ticket ? 0 : 1, met.passwordWindows);
      bool signedOn = ticket || !method4;
      EXPECT_NE(std::string::npos, record.find(signedOn ? "AuthResponse ok=1" : "AuthResponse ok=0"))
        << record;
    }
  }
}
