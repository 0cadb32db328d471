#include <gtest/gtest.h>

#include "lib1/plat/MBuf.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WireWriter.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>

using e2e::display;
using zortest::MuiClient;

namespace {

  const int width = 203, height = 157;
  const char* const desktopName = "zorE2e security";


  // A ZorAuth server with the password "secret".
  struct AuthServer : e2e::ServerProcess {
    AuthServer()
      : e2e::ServerProcess({"--security", "2", "--password", "secret", "--name", desktopName,
                            "--size", std::to_string(width) + "x" + std::to_string(height),
                            "--connections", "0"}) {}
  };

  bool reddish(const zortest::Rgba& p) { return p.r > 2 * p.g && p.r > 100; }
  bool greenish(const zortest::Rgba& p) { return p.g > 2 * p.r && p.g > 100; }

  // The user-and-password message body: each text in 256 bytes.
  std::string credentialsHex(const std::string& user, const std::string& password) {
    zortest::Bytes body(512, 0);
    std::copy(user.begin(), user.end(), body.begin());
    std::copy(password.begin(), password.end(), body.begin() + 256);
    return zortest::hexText(body);
  }

  bool matchesServed(const zortest::Image& shown, const zortest::Image& served, int rows) {
    for (int y = 0; y < rows; y++)
      for (int x = 0; x < width; x++) {
        const zortest::Rgba &a = shown.at(x, y), &b = served.at(x, y);
        if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
      }
    return true;
  }

  // An RFB 5.0 server offering one cipher suite and asking for a user name
  // and a password.
  struct Rfb5Server : e2e::ServerProcess {
    explicit Rfb5Server(const std::string& suite)
      : e2e::ServerProcess({"--version", "5.0", "--suites", suite, "--auth-request", "1:1=0101",
                            "--name", desktopName,
                            "--size", std::to_string(width) + "x" + std::to_string(height),
                            "--connections", "0"}) {}
  };

  // A viewer of the server with its questions on, every run on one
  // identity store; with the home folder given, as the same user each time.
  struct AuthRun {
    AuthRun(e2e::ServerProcess& server, zortest::ScratchDir& shared_, std::vector<std::string> options,
            zortest::ScratchDir* home = nullptr)
      : server(server), screen(display()), shared((e2e::giveToNobody(shared_.path()), true)),
        viewer(home ? new e2e::Viewer(display(), withOptions(shared_, options), *home, true)
                    : new e2e::Viewer(display(), withOptions(shared_, options), true)) {}
    std::vector<std::string> withOptions(zortest::ScratchDir& shared, std::vector<std::string> o) {
      // The test's own options after these, so that they win.
      // The security strip stays 8 s, not 2.5: on a busy machine the
      // first picture may take seconds to come.
      std::vector<std::string> all = {"_EnableTest=1", "Log=*:stderr:30", "AutoReconnect=0", "EnableToolbar=0",
                                      "AutoSelect=0", "SecurityNotificationTimeout=8000",
                                      "FullColor=1", "Identities=" + shared.at("identities")};
      all.insert(all.end(), o.begin(), o.end());
      all.push_back(server.address());
      return all;
    }
    MuiClient& channel() {
      if (!client || !client->connected()) {
        e2e::pollUntil([&] {
          client = e2e::channelTo(viewer->process);
          return client->connected();
        });
      }
      return *client;
    }
    bool dialogShown(const std::string& name) {
      return e2e::pollUntil([&] {
        std::string state = channel().command("state " + name);
        return state.find("shown 1") == 0;
      });
    }
    // The text an element of a window shows.
    std::string label(const std::string& element) {
      std::string state = channel().command("state " + element);
      size_t at = state.find("label ");
      return at == std::string::npos ? "" : state.substr(at + 6, state.find('\n', at) - at - 6);
    }
    // Types the password into the password window, then Return.
    void typePassword(const std::string& password = "secret") {
      Window w = None;
      e2e::pollUntil([&] {
        for (Window top : screen.mappedTopLevels())
          if (screen.title(top) == "Zor Viewer - Authentication") w = top;
        return w != None;
      });
      ASSERT_NE(None, w);
      screen.focus(w);
      for (char c : password) {
        screen.key(static_cast<unsigned long>(c), true);
        screen.key(static_cast<unsigned long>(c), false);
      }
      screen.key(XK_Return, true);
      screen.key(XK_Return, false);
    }
    Window desktop() {
      Window w = None;
      e2e::pollUntil([&] { return (w = screen.findDesktopWindow(desktopName, width, height)) != None; });
      return w;
    }
    Window topLevel() {
      for (Window w : screen.mappedTopLevels())
        if (screen.title(w).find(desktopName) == 0) return w;
      return None;
    }
    // The desktop under the security strip of the given colour, then
    // without it.
    void desktopUnderStrip(const zortest::Image& served, bool (*stripColour)(const zortest::Rgba&)) {
      ASSERT_NE(None, desktop()) << server.record();
      // The strip is a window of its own over the desktop's: what the user
      // sees is the top-level window.
      Window top = topLevel();
      ASSERT_NE(None, top);
      // Above the strip the served picture.
      EXPECT_TRUE(e2e::pollUntil([&] {
        zortest::Image shown = screen.grab(top);
        return matchesServed(shown, served, height / 2) && stripColour(shown.at(2, height - 3));
      }));
      EXPECT_TRUE(e2e::pollUntil([&] { return matchesServed(screen.grab(top), served, height); }));
    }
    int end(std::string* log = nullptr) {
      server.hangUp();
      return viewer->process.finish(log);
    }

    e2e::ServerProcess& server;
    e2e::TestScreen screen;
    // The viewer runs as another user, who reads and writes the shared files.
    bool shared;
    std::unique_ptr<e2e::Viewer> viewer;
    std::unique_ptr<MuiClient> client;
  };

}

// The main road: told the channel is unencrypted, the user goes on, types
// the password and sees the desktop under a red strip that slides out. A
// second run knows the answer and asks only for the password.
TEST(ViewerSecurity, UnencryptedQuestionThenPasswordThenDesktopWithBanner) {
  zortest::ScratchDir shared("zorE2eIds");
  AuthServer server;
  const zortest::Image served = zortest::Image::testPattern(width, height);
  {
    AuthRun run(server, shared, {});
    ASSERT_TRUE(run.dialogShown("SecurityDlg")) << run.channel().command("dialogs");
    std::string header = run.channel().command("state SecurityDlg.hframe.hlay.header");
    EXPECT_NE(std::string::npos, header.find("label Unencrypted connection")) << header;
    EXPECT_EQ("1\n", run.channel().command("click SecurityDlg.vlay.cframe.warn 1"));
    EXPECT_EQ("1\n", run.channel().command("click SecurityDlg.vlay.buttons.continue"));
    ASSERT_TRUE(run.dialogShown("PasswdDlg")) << run.channel().command("dialogs");
    run.typePassword();
    run.desktopUnderStrip(served, reddish);
    EXPECT_EQ(0, run.end());
  }
  std::string ids = zortest::ScratchDir::read(shared.at("identities"));
  EXPECT_NE(std::string::npos, ids.find("/extra=0201")) << ids;
  {
    AuthRun run(server, shared, {"SecurityNotificationTimeout=0"});
    ASSERT_TRUE(run.dialogShown("PasswdDlg")) << run.channel().command("dialogs");
    EXPECT_EQ(std::string::npos, run.channel().command("dialogs").find("SecurityDlg"));
    run.typePassword();
    ASSERT_NE(None, run.desktop()) << run.server.record();
    EXPECT_EQ(0, run.end());
  }
}

// Cancel on the question ends the connection: no password window, no
// desktop, no alert.
TEST(ViewerSecurity, CancelOnTheQuestionEndsQuietly) {
  zortest::ScratchDir shared("zorE2eIds");
  AuthServer server;
  AuthRun run(server, shared, {});
  ASSERT_TRUE(run.dialogShown("SecurityDlg"));
  EXPECT_EQ("1\n", run.channel().command("click SecurityDlg.vlay.buttons.cancel"));
  std::string log;
  EXPECT_EQ(0, run.viewer->process.finish(&log));
  EXPECT_NE(std::string::npos, log.find("Refusing unencrypted connection.")) << log;
  EXPECT_EQ(std::string::npos, log.find("PasswdDlg")) << log;
  EXPECT_EQ(std::string::npos, run.server.record().find("ClientInit")) << run.server.record();
}

// A password file answers the challenge: no password window at all.
TEST(ViewerSecurity, PasswordFileAnswersSilently) {
  zortest::ScratchDir shared("zorE2eIds");
  AuthServer server;
  plat::MBuf<unsigned char> obfuscated;
  crypto::obfuscatePassword(obfuscated, "secret");
  shared.write("passwd", std::string(reinterpret_cast<const char*>(obfuscated.data()), obfuscated.length()));
  AuthRun run(server, shared, {"WarnUnencrypted=0", "PasswordFile=" + shared.at("passwd")});
  ASSERT_NE(None, run.desktop()) << run.server.record();
  EXPECT_EQ(std::string::npos, run.channel().command("dialogs").find("PasswdDlg"));
  EXPECT_EQ(0, run.end());
}

// Security None reaches the desktop; the program ends with status 0 once
// its only session has gone.
TEST(ViewerSecurity, NoneConnects) {
  e2e::ServerProcess server({"--security", "1", "--close-after-update"});
  ASSERT_FALSE(server.port.empty());
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", server.address()});
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_NE(std::string::npos, log.find("Authentication successful")) << log;
  EXPECT_NE(std::string::npos, server.record().find("SecurityChoice type=1")) << server.record();
  EXPECT_NE(std::string::npos, server.record().find("ClientInit")) << server.record();
}

// RFB 5.0 with each cipher suite: the identity question shows the server's
// key, and the password window shows it again; the user name and password
// typed there reach the server, and the strip says how the connection is
// protected. The first run makes the viewer's own key, readable by its
// user alone.
TEST(ViewerSecurity, EveryRfb5SuiteConnectsThroughTheIdentityCheckAndThePasswordWindow) {
  struct Case {
    const char* suite;
    const char* remembered; // the identity store's record of the suite
    const char* notice;
    bool unencrypted;
  } cases[] = {
    {"0x0202", "00000202", "Encrypted Connection (128-bit)", false},
    {"0x0303", "00000303", "Encrypted Connection (256-bit)", false},
    {"0x0204", "00000204", "Unencrypted Connection", true},
    {"0x0101", "00000101", "Unencrypted Connection", true},
  };
  zortest::ScratchDir home("zorE2eHome");
  const std::string keyFile = home.at(".zor/rsaKeys/zorviewer.privatekey");
  const zortest::Image served = zortest::Image::testPattern(width, height);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suite);
    zortest::ScratchDir shared("zorE2eIds");
    Rfb5Server server(c.suite);
    // A 5.0 server that hangs up would leave a close alert up. The record
    // layer's changes are logged in detail.
    AuthRun run(server, shared, {"HideCloseAlert=1", "Log=*:stderr:30,CipherCore:stderr:100"}, &home);
    ASSERT_TRUE(run.dialogShown("SecurityDlg")) << run.channel().command("dialogs");
    EXPECT_EQ("Zor Server not recognized", run.label("SecurityDlg.hframe.hlay.header"));
    std::string signature = run.label("SecurityDlg.vlay.iframe.vlay.sig.item");
    EXPECT_FALSE(signature.empty());
    EXPECT_EQ("1\n", run.channel().command("click SecurityDlg.vlay.buttons.continue"));
    if (c.unencrypted) {
      ASSERT_TRUE(run.dialogShown("SecurityDlg"));
      EXPECT_EQ("Unencrypted connection", run.label("SecurityDlg.hframe.hlay.header"));
      EXPECT_EQ("1\n", run.channel().command("click SecurityDlg.vlay.buttons.continue"));
    }
    ASSERT_TRUE(run.dialogShown("PasswdDlg")) << run.channel().command("dialogs");
    EXPECT_EQ(signature, run.label("PasswdDlg.main.extra.signature.item"));
    EXPECT_EQ("1\n", run.channel().command("settext PasswdDlg.main.uedit alice"));
    run.typePassword("s3cret");
    run.desktopUnderStrip(served, c.unencrypted ? reddish : greenish);
    std::string log;
    EXPECT_EQ(0, run.end(&log));
    EXPECT_NE(std::string::npos, log.find(std::string("Notice: ") + c.notice)) << log;
    // RA4ne drops to integrity alone once authenticated.
    bool dropped = log.find("changing outgoing encryption (algorithm: NULL-HMAC-SHA1)") != std::string::npos;
    EXPECT_EQ(std::string(c.suite) == "0x0204", dropped) << log;
    EXPECT_EQ(std::string::npos, log.find("s3cret")) << log;
    std::string record = server.record();
    EXPECT_NE(std::string::npos, record.find("type=24 bytes=" + credentialsHex("alice", "s3cret"))) << record;
    EXPECT_NE(std::string::npos, record.find("ClientInit")) << record;
    std::string ids = zortest::ScratchDir::read(shared.at("identities"));
    EXPECT_NE(std::string::npos, ids.find(server.address() + "/extra=" + c.remembered)) << ids;
    struct stat st;
    ASSERT_EQ(0, stat(keyFile.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
  }
}
