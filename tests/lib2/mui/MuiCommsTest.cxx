#include "lib2/mui/MuiComms.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuiCommsConn.h"
#include "tests/lib2/mui/FakeBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using zortest::MuiClient;
using zortest::ScratchDir;

namespace {

  class MuiCommsTest : public fake::Test {
  protected:
    MuiCommsTest() {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      os::setRuntimeBaseDir(base.path().c_str());
    }
    ~MuiCommsTest() override {
      mui::MuiComms::destroy();
      enableTest(false);
      os::setRuntimeBaseDir(nullptr);
    }

    static void enableTest(bool on) {
      plat::Configuration::global()->get("_EnableTest")->setParam(on ? "1" : "0", 50);
    }

    std::string start() {
      enableTest(true);
      mui::MuiComms::init(nullptr, -1, -1);
      return mui::MuiComms::instance()->socketPath();
    }

    bool pumpUntil(const std::function<bool()>& done) {
      return zortest::waitUntil(done, [this] { mgr.wait(10); });
    }

    // Runs what on a client thread while this thread serves the channel.
    std::string onClient(const std::function<std::string(MuiClient&)>& what) {
      if (!client) client.reset(new MuiClient(mui::MuiComms::instance()->socketPath()));
      EXPECT_TRUE(client->connected());
      std::atomic<bool> done(false);
      std::string reply;
      std::thread t([&] {
        reply = what(*client);
        done = true;
      });
      EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
      t.join();
      return reply;
    }
    std::string ask(const std::string& line) {
      return onClient([&](MuiClient& c) { return c.command(line); });
    }

    ScratchDir base;
    // Nested in the fixture's timers.
    io::FdSelectManager mgr{true};
    std::unique_ptr<MuiClient> client;
  };

  struct Counter : mui::MuObserver {
    void notify(mui::MuElement*, int event) override { events.push_back(event); }
    std::vector<int> events;
  };

}

TEST_F(MuiCommsTest, ListensPrivatelyOnlyWhenEnabledAndTheSocketGoesAtTheEnd) {
  mui::MuiComms::init(nullptr, -1, -1);
  EXPECT_FALSE(mui::MuiComms::instance()->isListening());
  mui::MuiComms::destroy();

  std::string path = start();
  plat::DString expected;
  os::runtimeSocketPath(expected, "MuiComms", nullptr, "zorviewer", getpid(), -1);
  EXPECT_EQ(expected.str(), path);
  EXPECT_EQ(base.path() + "/.zor-" + std::to_string(geteuid()) + "/zorviewer.MuiComms." +
              std::to_string(getpid()),
            path);
  EXPECT_EQ(0600, ScratchDir::modeOf(path));
  EXPECT_EQ(0700, ScratchDir::modeOf(path.substr(0, path.rfind('/'))));
  EXPECT_EQ("\n", ask("dialogs"));  // no dialog: an empty line, then the closing one
  mui::MuiComms::destroy();
  EXPECT_NE(0, access(path.c_str(), F_OK));
}

TEST_F(MuiCommsTest, AnUntrustedRuntimeDirectoryIsLoggedAndTheProgramRunsOn) {
  std::string dir = base.at(".zor-" + std::to_string(geteuid()));
  ScratchDir elsewhere;
  ASSERT_EQ(0, symlink(elsewhere.path().c_str(), dir.c_str()));
  zortest::LogCapture log("MuiComms", true);
  start();
  EXPECT_FALSE(mui::MuiComms::instance()->isListening());
  ASSERT_EQ(1u, log.lines().size());
  EXPECT_EQ(0u, log.lines()[0].find("0 MuiComms failed due to ")) << log.lines()[0];
  EXPECT_EQ(0, ::remove(dir.c_str()));
}

TEST_F(MuiCommsTest, APeerOfAnotherUserIsNeverAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string path = start();
  // Let the other user reach the socket, so that only the check on the
  // peer keeps it out.
  chmod(base.path().c_str(), 0755);
  chmod(path.substr(0, path.rfind('/')).c_str(), 0755);
  chmod(path.c_str(), 0666);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    MuiClient other(path);
    if (!other.connected()) _exit(3);
    _exit(other.command("dialogs") == "<closed>" ? 0 : 1);
  }
  int status = -1;
  bool reaped = false;
  ASSERT_TRUE(pumpUntil([&] { return reaped || (reaped = waitpid(child, &status, WNOHANG) == child); }));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(0u, mui::MuiComms::instance()->connectionCount());
}

TEST_F(MuiCommsTest, ListingsAndStates) {
  start();
  fake::Tree tree("opts");
  auto* page = mui::MuLayout::create(tree.panel, "page", mui::MuLayout::Vertical);
  mui::MuButton::create(page, "ok", "OK");
  mui::MuEdit::create(tree.panel, "name", "Name");
  fake::Tree digits("42");
  std::string number = std::to_string(tree.dialog->getIndex());
  std::string digitsNumber = std::to_string(digits.dialog->getIndex());

  EXPECT_EQ(number + " opts\n" + digitsNumber + " 42\n", ask("dialogs"));
  EXPECT_EQ("panel (layout)\npanel.page (layout)\npanel.page.ok (button)\npanel.name (edit)\n",
            ask("list " + number));
  EXPECT_EQ("panel (layout)\npanel.page (layout)\npanel.page.ok (button)\npanel.name (edit)\n",
            ask("list opts"));
  EXPECT_EQ("", ask("list opts.panel.name"));  // a leaf lists nothing
  EXPECT_EQ(tree.dialog->dumpState().str(), ask("state " + number));
  EXPECT_EQ(tree.dialog->findChild("panel.page.ok")->dumpState().str(),
            ask("state " + number + ".panel.page.ok"));
  // An all-digit name is a number: "42" is not the dialog named so.
  EXPECT_EQ(digits.dialog->getIndex() == 42 ? digits.dialog->dumpState().str() : "0\n",
            ask("state 42"));
  EXPECT_EQ(digits.dialog->dumpState().str(), ask("state " + digitsNumber));
  EXPECT_EQ("\n", ask("listitems opts.panel.name"));
  for (const char* bad : {"state nosuch", "state opts.panel.nosuch", "list", "listitems 999",
                          "frobnicate", "State opts", "menu nosuch", ""})
    EXPECT_EQ("0\n", ask(bad)) << bad;
}

TEST_F(MuiCommsTest, ClickSelectAndSettextActOnlyOnWhatTheUserCouldChange) {
  start();
  fake::Tree tree("dlg");
  auto* button = mui::MuButton::create(tree.panel, "ok", "OK");
  auto* check = static_cast<fake::Check*>(mui::MuCheck::create(tree.panel, "check", "Check"));
  auto* slider = mui::MuSlider::create(tree.panel, "slider");
  auto* choice = mui::MuChoice::create(tree.panel, "choice", "Choice");
  choice->setItem(1, "one");
  choice->setItem(2, "two");
  auto* edit = mui::MuEdit::create(tree.panel, "edit", "Edit");
  mui::MuStatic::create(tree.panel, "label", "text");
  tree.dialog->setShown(true);
  Counter events;
  tree.dialog->addObserver(&events);
  std::string d = std::to_string(tree.dialog->getIndex()) + ".panel.";

  EXPECT_EQ("1\n", ask("click " + d + "ok"));
  EXPECT_EQ("1\n", ask("click " + d + "check 1"));
  EXPECT_TRUE(check->checked);
  EXPECT_EQ("0\n", ask("click " + d + "check"));  // a check box needs its value
  EXPECT_EQ("1\n", ask("click " + d + "slider 40"));
  EXPECT_EQ(40, slider->getValue());
  EXPECT_EQ("0\n", ask("click " + d + "label"));
  EXPECT_EQ((std::vector<int>{1, 0, 0}), events.events);

  events.events.clear();
  button->setEnabled(false);
  EXPECT_EQ("0\n", ask("click " + d + "ok"));
  button->setEnabled(true);
  button->setLocked(true);
  EXPECT_EQ("0\n", ask("click " + d + "ok"));
  button->setLocked(false);
  fake::peer(button)->shown = false;
  EXPECT_EQ("0\n", ask("click " + d + "ok"));
  EXPECT_TRUE(events.events.empty());

  // A hidden choice can still be selected; a locked one cannot.
  fake::peer(choice)->shown = false;
  EXPECT_EQ("1\n", ask("select " + d + "choice 2"));
  EXPECT_EQ(2, choice->getSelected());
  choice->setLocked(true);
  EXPECT_EQ("0\n", ask("select " + d + "choice 1"));
  choice->setLocked(false);
  EXPECT_EQ("0\n", ask("select " + d + "edit 1"));

  EXPECT_EQ("1\n", ask("settext " + d + "edit  two  spaces "));
  EXPECT_EQ(" two  spaces ", std::string(edit->getText().get()));
  EXPECT_EQ("1\n", ask("settext " + d + "choice free text"));
  EXPECT_EQ("free text", std::string(choice->getText().get()));
  EXPECT_EQ("0\n", ask("settext " + d + "edit"));
  EXPECT_EQ("0\n", ask("settext " + d + "label x"));
  EXPECT_EQ((std::vector<int>{0, 0, 0}), events.events);
}

TEST_F(MuiCommsTest, ShowAndCloseAreTheDialogsOwn) {
  start();
  fake::Tree tree("dlg");
  fake::Tree locked("locked", mui::MuDialog::DisableClose);
  std::string d = std::to_string(tree.dialog->getIndex());
  tree.dialog->setShown(true);
  EXPECT_EQ("0\n", ask("show " + d + " 1"));
  EXPECT_EQ("0\n", ask("show " + d));
  EXPECT_EQ("1\n", ask("show " + d + " 0"));
  EXPECT_FALSE(tree.dialog->isShown());
  EXPECT_EQ("1\n", ask("show " + d + " 7"));
  EXPECT_TRUE(tree.dialog->isShown());
  EXPECT_EQ("0\n", ask("show " + d + ".panel 0"));  // not a dialog
  EXPECT_EQ("0\n", ask("close locked"));
  EXPECT_EQ("1\n", ask("close " + d));
  EXPECT_FALSE(tree.dialog->isShown());
}

TEST_F(MuiCommsTest, FramingPiecesOverlongLinesAndPasswordsInTheLog) {
  start();
  fake::Tree tree("dlg");
  mui::MuEdit::create(tree.panel, "pw", "Password", mui::MuEdit::Password);
  std::string d = std::to_string(tree.dialog->getIndex());

  // One command in two pieces is answered once, when its line feed comes.
  EXPECT_EQ("1\n", onClient([&](MuiClient& c) {
              std::string first = "show " + d;
              if (send(c.fd, first.data(), first.size(), 0) < 0) return std::string("<send>");
              return c.sendRaw("\r 1\n");
            }));
  // Two commands at once get two replies.
  EXPECT_EQ("0\n|1\n", onClient([&](MuiClient& c) {
              std::string a = c.sendRaw("show " + d + " 1\nshow " + d + " 0\n");
              return a + "|" + c.readReply();
            }));

  // A line of 1024 bytes or more is dropped whole, whatever it holds.
  std::string longShow = "show " + d + " 1" + std::string(2000, ' ') + "\nshow " + d + " 1";
  EXPECT_EQ("0\n|1\n", onClient([&](MuiClient& c) {
              std::string a = c.command(longShow);
              return a + "|" + c.readReply();
            }));
  std::string justTooLong = "show " + d + " 0";
  justTooLong += std::string(mui::MuiCommsConn::maxLine - justTooLong.size(), ' ');
  EXPECT_EQ("0\n", ask(justTooLong));
  EXPECT_TRUE(tree.dialog->isShown());
  std::string longest = "show " + d + " 0";
  longest += std::string(mui::MuiCommsConn::maxLine - 1 - longest.size(), ' ');
  EXPECT_EQ("1\n", ask(longest));  // one byte shorter: a command
  EXPECT_FALSE(tree.dialog->isShown());

  zortest::LogCapture log("MuiComms");
  ask("settext " + d + ".panel.pw s3cret pass");
  ask("settext " + d + ".panel.nosuch plain");
  ask("settext " + d + ".panel.nosuch socks5://ann:s3c@ret@proxy:1080");
  ASSERT_EQ(3u, log.lines().size());
  EXPECT_EQ("Got command settext " + d + ".panel.pw <hidden>", log.lines()[0]);
  EXPECT_EQ("Got command settext " + d + ".panel.nosuch plain", log.lines()[1]);
  EXPECT_EQ("Got command settext " + d + ".panel.nosuch socks5://ann:<hidden>@proxy:1080", log.lines()[2]);
}

TEST_F(MuiCommsTest, MenuCommandsRunByName) {
  start();
  struct Cb : mui::MuiComms::MenuCallback {
    void menuCommand(void* arg) override { got.push_back(static_cast<int*>(arg)); }
    std::vector<int*> got;
  } cb;
  int a = 1, b = 2;
  mui::MuiComms::instance()->registerMenuCommand("About", &a, &cb);
  mui::MuiComms::instance()->registerMenuCommand("About", &b, &cb);
  EXPECT_EQ("1\n", ask("menu About"));
  EXPECT_EQ("0\n", ask("menu about"));
  EXPECT_EQ((std::vector<int*>{&b}), cb.got);
}

TEST_F(MuiCommsTest, QueriesAnswerFromTheNewestOfTheirName) {
  start();
  struct Text : mui::MuiComms::Query {
    explicit Text(const char* text) : text(text) {}
    std::string answerQuery() override { return text; }
    std::string text;
  } older("older\n"), newer("newer 1\nnewer 2\n"), empty("");
  mui::MuiComms* channel = mui::MuiComms::instance();
  channel->addQuery("session", &older);
  channel->addQuery("session", &newer);
  channel->addQuery("silent", &empty);
  EXPECT_EQ("newer 1\nnewer 2\n", ask("query session"));
  channel->removeQuery("session", &newer);
  EXPECT_EQ("older\n", ask("query session"));
  channel->removeQuery("session", &older);
  // Nothing to say is no answer, which would end the reply at once.
  for (const char* line : {"query session", "query", "query silent"}) EXPECT_EQ("0\n", ask(line)) << line;
}
