/*
 * Drives the save-connection module inside a live session and checks where a chosen menu entry
 * ends up: as one message on the address book's Unix socket, or in a dialog when that hand-off
 * fails or is turned off. SaveConnSession installs a factory for FakeDialog, which records its
 * calls, and points the runtime directory at a scratch one. AddressBook must be listening before
 * choose(), and received() is read afterwards in the same thread. The factory, the runtime
 * directory and useAddrBook outlive a test, so the fixture's destructor resets them.
 */
#include "libs/cmisc/CModuleSaveConn.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "lib1/os/AppInfo.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/os/RuntimeDir.h"
#include "libs/cmisc/CFeatureSaveConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/F8Menu.h"
#include "libs/vwr/Toolbar.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The windows as the module sees them: what it asked and showed.
struct FakeDialog : cmisc::CModuleSaveConn::Dialog {
  bool askIncludePassword() override {
    asked++;
    return answer;
  }
  void showFor(const char* server, bool includePassword) override {
    shown.push_back(std::string(server ? server : "") + (includePassword ? " +password" : ""));
  }
  // Set by the factory when it makes a dialog; null means none has been made since the fixture was
  // built. It is static, so the constructor clears what an earlier test left.
  static FakeDialog* last;
  int asked = 0;
  bool answer = false;
  std::vector<std::string> shown;
};
FakeDialog* FakeDialog::last = nullptr;

// The address book's socket, listened on by the test itself.
struct AddressBook {
  explicit AddressBook(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << path;
    // The backlog lets a client connect and write before accept() is called, which is what allows
    // received() to run after choose() in the same thread.
    EXPECT_EQ(listen(fd, 4), 0);
  }
  ~AddressBook() { close(fd); }
  // Everything one connection sent, or "" when none came.
  std::string received() {
    pollfd p{fd, POLLIN, 0};
    // Zero timeout: the connection must already be pending, so a test that expects nothing does
    // not wait.
    if (poll(&p, 1, 0) != 1) return "";
    int c = accept(fd, nullptr, nullptr);
    std::string out;
    char buf[4096];
    // Reading stops when the sender closes its end; one that kept the connection open would block
    // the test here.
    ssize_t n;
    while ((n = read(c, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(c);
    return out;
  }
  int fd;
};

struct SaveConnSession : vwrtest::LiveSession {
  SaveConnSession() {
    os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
    os::setRuntimeBaseDir(base.path().c_str());
    cmisc::CModuleSaveConn::setDialogFactory([](vwr::CSession*) -> cmisc::CModuleSaveConn::Dialog* {
      return FakeDialog::last = new FakeDialog;
    });
    new cmisc::CFeatureSaveConn(&mgr);
    mgr.enableAll(true);
    session.options.host = plat::String("desk.example");
    FakeDialog::last = nullptr;
  }
  ~SaveConnSession() override {
    cmisc::CModuleSaveConn::setDialogFactory(nullptr);
    cmisc::useAddrBook.unset(plat::PreferencePriority);
    os::setRuntimeBaseDir(nullptr);
  }
  cmisc::CModuleSaveConn* module() { return moduleOf<cmisc::CModuleSaveConn>(); }
  std::string socketPath() {
    // The directory has to exist before AddressBook binds a socket in it.
    os::makeRuntimeDir();
    plat::DString p;
    cmisc::CModuleSaveConn::socketPath(p);
    return p.str();
  }
  void choose() { module()->menuAction(module()->f8Entry); }
  zortest::ScratchDir base{"zorSaveConn"};
};

} // namespace

TEST_F(SaveConnSession, EntriesComeAndGoWithTheModuleAndIncomingSessions)
{
  EXPECT_EQ(vwrtest::read(*session.toolbar), "Save connection");
  EXPECT_STREQ(vwrtest::entry(module()->toolbarEntry)->getImage(), "save");
  EXPECT_EQ(vwrtest::read(*session.f8Menu), "S&ave Connection...");
  mgr.enable("SaveConn", false);
  EXPECT_EQ(module(), nullptr);
  EXPECT_TRUE(session.toolbar->proxy.getItems().empty());
  EXPECT_TRUE(session.f8Menu->proxy.getItems().empty());

  mgr.enable("SaveConn", true);
  ASSERT_NE(module(), nullptr);
  EXPECT_EQ(session.f8Menu->proxy.getItems().size(), 1u);
  // A further notice for the same session must not add a second entry.
  module()->connectionChanged(nullptr, true);
  EXPECT_EQ(session.f8Menu->proxy.getItems().size(), 1u);
  session.incoming = true;
  module()->connectionChanged(nullptr, true);
  EXPECT_TRUE(session.toolbar->proxy.getItems().empty());
  EXPECT_TRUE(session.f8Menu->proxy.getItems().empty());
  session.incoming = false;
}

TEST_F(SaveConnSession, TheAddressBookGetsOneMessageWithThePassword)
{
  session.options.setPassword("secret");
  AddressBook book(socketPath());
  std::string expected = base.path() + "/.zor-" + std::to_string(geteuid()) + "/rodorezevuv.save";
  EXPECT_EQ(socketPath(), expected);
  choose();
  std::string message = book.received();
  ASSERT_GE(message.size(), 2u);
  // The length is two bytes, high byte first, and does not count itself: 0x01 0x2C would announce
  // 300 bytes of text. The casts keep bytes above 127 from turning negative.
  size_t length = (static_cast<unsigned char>(message[0]) << 8) | static_cast<unsigned char>(message[1]);
  EXPECT_EQ(length, message.size() - 2);
  std::string text = message.substr(2);
  EXPECT_NE(text.find("Host=desk.example"), std::string::npos) << text;
  EXPECT_NE(text.find("Password="), std::string::npos) << text;
  EXPECT_EQ(FakeDialog::last, nullptr);  // no window was even made
}

TEST_F(SaveConnSession, FailedHandOffsAreLoggedAndOpenTheDialog)
{
  zortest::LogCapture log("CModuleSaveConn");
  // Nobody listens and no program lies beside the test.
  choose();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Error contacting/launching address book: "), std::string::npos);
  EXPECT_NE(log.lines()[0].find("rodorezevuv does not exist or is not executable"), std::string::npos)
    << log.lines()[0];
  ASSERT_NE(FakeDialog::last, nullptr);
  EXPECT_EQ(FakeDialog::last->shown, (std::vector<std::string>{"desk.example"}));

  // A started address book that ends at once.
  zortest::ScratchDir programs{"zorPrograms"};
  // The address book is looked for beside the running program, so an empty file plays that program
  // and the script next to it exits with 3, the status the log line must show.
  programs.write("zorviewer", "", 0755);
  programs.write("rodorezevuv", "#!/bin/sh\nexit 3\n", 0755);
  plat::String self = os::programPath(nullptr, false, false);
  os::setProgramPath(programs.at("zorviewer").c_str());
  log.lines().clear();
  choose();
  os::setProgramPath(self);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "Error contacting/launching address book: process exited, status 0x3");
  EXPECT_EQ(FakeDialog::last->shown.size(), 2u);
}

TEST_F(SaveConnSession, ThePasswordReachesOnlyAPrivateServerAndFitsTheLengthField)
{
  session.options.setPassword("secret");
  std::string path = socketPath();
  zortest::LogCapture log("CModuleSaveConn");
  {
    // A runtime directory others may enter is not used.
    AddressBook book(path);
    // The book is listening, so the empty result below comes from the directory's mode and not
    // from a missing socket.
    chmod(path.substr(0, path.rfind('/')).c_str(), 0755);
    choose();
    chmod(path.substr(0, path.rfind('/')).c_str(), 0700);
    EXPECT_EQ(book.received(), "");
    ASSERT_NE(FakeDialog::last, nullptr);
    EXPECT_EQ(FakeDialog::last->shown.size(), 1u);
  }
  // Closing the listener leaves its file behind, and binding to an existing path fails.
  unlink(path.c_str());
  {
    AddressBook book(path);
    // Two length bytes reach 65535 at most; 70000 would wrap to 4464, and the reader would take a
    // cut message for a whole one.
    session.options.setOption("Note", std::string(70000, 'x').c_str());
    choose();
    EXPECT_EQ(book.received(), "");  // nothing wrapped is sent
    EXPECT_EQ(FakeDialog::last->shown.size(), 2u);
    EXPECT_NE(log.lines().back().find("does not fit"), std::string::npos) << log.lines().back();
  }
}

TEST_F(SaveConnSession, TheFileDialogAsksAboutThePasswordOnlyWhenOneIsStored)
{
  cmisc::useAddrBook.setParam("0", plat::PreferencePriority);
  choose();
  ASSERT_NE(FakeDialog::last, nullptr);
  FakeDialog* dialog = FakeDialog::last;
  EXPECT_EQ(dialog->asked, 0);
  // With a password stored the question is asked each time: the first answer is still no, the
  // second yes, so only the last entry carries the suffix.
  session.options.setPassword("secret");
  choose();
  dialog->answer = true;
  choose();
  EXPECT_EQ(FakeDialog::last, dialog);  // one window for the session
  EXPECT_EQ(dialog->asked, 2);
  EXPECT_EQ(dialog->shown,
            (std::vector<std::string>{"desk.example", "desk.example", "desk.example +password"}));
}
