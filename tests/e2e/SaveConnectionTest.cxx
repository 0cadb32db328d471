// "S&ave Connection..." in the F8 menu of the running program: without the
// address book the connection goes through the save dialog into a .zor
// file, which a later run opens with -config.
#include <gtest/gtest.h>

#include "lib1/plat/MBuf.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "tests/e2e/RunningSession.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ScriptedProxy.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <memory>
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

// A password inside the proxy's address stays out of a saved file that
// keeps no passwords, which names the user alone; a file that keeps them
// has it as ProxyPassword, in its stored form, and a later run of that
// file goes through the proxy with the same credentials, asking for none.
TEST(SaveConnection, APasswordInsideTheProxyAddressIsSavedAsProxyPasswordIs) {
  using zortest::ScriptedProxy;
  using zortest::bytes;
  const std::string password = "p@ss:w0rd";
  zortest::ScratchDir files("zorE2eFiles");
  plat::MBuf<unsigned char> obfuscated;
  crypto::obfuscatePassword(obfuscated, "secret");
  files.write("passwd", std::string(reinterpret_cast<const char*>(obfuscated.data()), obfuscated.length()));
  e2e::giveToNobody(files.path());
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "passwords kept" : "no passwords");
    std::unique_ptr<ScriptedProxy> proxy;
    auto throughProxy = [&](const e2e::ServerProcess& server) {
      ScriptedProxy::Script script = {
        ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
        ScriptedProxy::read(6 + password.size()), ScriptedProxy::send(bytes({1, 0})),
        ScriptedProxy::read(10), ScriptedProxy::send(bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0})),
        ScriptedProxy::forward(std::stoi(server.port))};
      proxy.reset(new ScriptedProxy({script, script}));
      return std::vector<std::string>{"ProxyServer=socks5://ann:" + password + "@" + proxy->endpoint()};
    };
    e2e::RunningSession run({"UseAddrBook=0", "PasswordFile=" + files.at("passwd")},
                            {"--security", "2", "--password", "secret", "--connections", "2"}, true, nullptr,
                            throughProxy);
    ASSERT_NE(None, run.shownDesktop());
    std::vector<Window> before = run.screen.mappedTopLevels();
    ASSERT_TRUE(run.chooseFromMenu(XK_a));
    // Asked first whether the file keeps the passwords: Yes has the focus.
    Window question = run.newWindow(before);
    ASSERT_NE(None, question);
    run.screen.focus(question);
    run.tap(keep ? XK_Return : XK_Escape);
    Window dialog = run.window("Zor Viewer - Save Connection");
    ASSERT_NE(None, dialog);
    run.screen.focus(dialog);
    run.screen.type("conn");
    run.tap(XK_Return);
    std::string file = run.viewer.home.at("conn.zor");
    ASSERT_TRUE(e2e::pollUntil([&] { return access(file.c_str(), F_OK) == 0; }));
    std::string text = zortest::ScratchDir::read(file);
    EXPECT_NE(std::string::npos, text.find("\nProxyServer=socks5://" + proxy->endpoint() + "\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nProxyUserName=ann\n")) << text;
    EXPECT_EQ(keep, text.find("\nProxyPassword=") != std::string::npos) << text;
    EXPECT_EQ(keep, text.find("\nPassword=") != std::string::npos) << text;
    for (const char* part : {"p@ss", "w0rd"}) EXPECT_EQ(std::string::npos, text.find(part)) << text;
    run.server.hangUp();
    EXPECT_EQ(0, run.viewer.process.finish());
    if (!keep) continue;

    e2e::Viewer later(e2e::display(), {"-config", file}, run.viewer.home);
    EXPECT_TRUE(e2e::pollUntil([&] {
      return run.screen.findDesktopWindow(e2e::RunningSession::desktopName, 640, 480) != None;
    }));
    EXPECT_EQ(0u, proxy->received(1).find(bytes({5, 2, 2, 0, 1, 3}) + "ann" +
                                          bytes({static_cast<unsigned char>(password.size())}) + password));
    run.server.hangUp();
    EXPECT_EQ(0, later.process.finish());
  }
}
