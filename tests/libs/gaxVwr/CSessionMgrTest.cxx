#include <gtest/gtest.h>

#include "tests/lib2/mui/FakeBackend.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Utf8.h"
#include "libs/cmisc/CModuleCloseAlert.h"
#include "libs/gaxVwr/CSessionMgrDesktop.h"
#include "libs/rfbsec/CSecTypeNone.h"
#include "libs/rfbsec/CSecTypeS3.h"
#include "libs/rfbsec/CSecTypeTicket.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"
#include "tests/libs/vwr/SessionMenuText.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SecretBytes.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using zortest::ClientMessage;
using zortest::is;

namespace {

  // A connector module for "127.0.0.1::PORT" names with the None security
  // type, standing in for the program's connection and security features.
  class DirectModule : public vwr::CModule {
  public:
    explicit DirectModule(vwr::CSession* s) : vwr::CModule(s), none(&s->secTypeFactories, nullptr) {}
    io::IoConnector* createConnector() override {
      const char* name = session->options.host.get();
      const char* port = strstr(name, "::");
      return new io::TcpConnector("127.0.0.1", atoi(port + 2));
    }
    rfbsec::CSecTypeNoneFactory none;
  };

  class DirectFeature : public vwr::CFeature {
  public:
    explicit DirectFeature(vwr::CFeatureMgr* mgr) : vwr::CFeature("Direct", mgr) {}
    void createModule(vwr::CSession* s) override { addModule(new DirectModule(s), true); }
  };

  // Sessions without windows.
  class Manager : public gaxVwr::CSessionMgrDesktop {
  public:
    Manager(vwr::CConnOptions* options, Callback* callback)
      : gaxVwr::CSessionMgrDesktop(options, callback) {
      new DirectFeature(this);
      enableAll(true);
    }
  protected:
    vwr::CDesktop* createDesktop() override { return nullptr; }
  };

  struct Ends : gaxVwr::CSessionMgr::Callback {
    void allSessionsEnded() override { count++; }
    int count = 0;
  };

  // A loopback port nothing listens on.
  int refusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

  zortest::ServerConfig quietServer() {
    zortest::ServerConfig c;
    c.answer = zortest::UpdateAnswer::Never;
    return c;
  }

  struct Sessions : public ::testing::Test {
    Sessions() : options(plat::Configuration::global()), mgr(&options, &ends) {
      gaxVwr::connectInParallel.unset(plat::PreferencePriority);
      gaxVwr::optionWords.clear();
      // Sessions listen on their control pipe, in a runtime folder of the
      // test's own.
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      os::setRuntimeBaseDir(runtime.path().c_str());
      // No dialog toolkit here: failed connections close without a box.
      cmisc::CModuleCloseAlert::hideCloseAlert.setValue(true, plat::PreferencePriority);
    }
    ~Sessions() override {
      gaxVwr::connectInParallel.unset(plat::PreferencePriority);
      os::setRuntimeBaseDir(nullptr);
      cmisc::CModuleCloseAlert::hideCloseAlert.unset(plat::PreferencePriority);
    }

    bool pumpUntil(const std::function<bool()>& done) {
      return zortest::waitUntil(done, [this] { dispatcher.wait(20); });
    }
    static std::string name(int port) { return "127.0.0.1::" + std::to_string(port); }
    void args(std::vector<std::string> words) {
      words_ = std::move(words);
      argv.clear();
      for (std::string& w : words_) argv.push_back(w.c_str());
      argv.push_back(nullptr);
      mgr.processArgs(argv.data());
    }
    bool requested(zortest::ScriptedServer& s) {
      return pumpUntil([&] { return s.count(is(ClientMessage::Kind::FramebufferUpdateRequest)) > 0; });
    }

    zortest::ScratchDir runtime{"zorRuntime"};
    io::FdSelectManager dispatcher;
    // Every session makes its new-connection window.
    fake::Backend dialogs;
    Ends ends;
    vwr::CConnOptions options;
    Manager mgr;
    std::vector<std::string> words_;
    std::vector<const char*> argv;
  };

}

TEST_F(Sessions, HostsAreTriedInTurnUntilOneConnects) {
  zortest::ScriptedServer second(quietServer());
  zortest::ScriptedServer third(quietServer());
  args({name(refusedPort()), name(second.port()), name(third.port())});
  mgr.start();
  EXPECT_EQ(1u, mgr.sessionCount());
  // The title takes at most 240 bytes of the desktop's name.
  EXPECT_STREQ("%.240S - Zor Viewer", mgr.sessions.at(0)->titleFormat.get());
  ASSERT_TRUE(requested(second));
  EXPECT_EQ(1u, mgr.sessionCount());

  second.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return ends.count > 0; }));
  EXPECT_EQ(0u, mgr.sessionCount());
  EXPECT_EQ(0, third.connectionCount());
  EXPECT_EQ(1, ends.count);
}

TEST_F(Sessions, InParallelEveryHostConnectsAtOnce) {
  zortest::ScriptedServer first(quietServer());
  zortest::ScriptedServer second(quietServer());
  args({"-ConnectInParallel", name(first.port()), name(second.port())});
  mgr.start();
  EXPECT_EQ(2u, mgr.sessionCount());
  ASSERT_TRUE(requested(first));
  ASSERT_TRUE(requested(second));

  first.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return mgr.sessionCount() == 1; }));
  EXPECT_EQ(0, ends.count);
  second.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return ends.count > 0; }));
  EXPECT_EQ(0u, mgr.sessionCount());
}

TEST_F(Sessions, WhenEveryHostFailsTheProgramEnds) {
  args({name(refusedPort()), name(refusedPort())});
  mgr.start();
  ASSERT_TRUE(pumpUntil([&] { return ends.count > 0; }));
  EXPECT_EQ(0u, mgr.sessionCount());
}

TEST_F(Sessions, WordsAreOptionsOrHosts) {
  // A secret's name alone holds no secret: it may be a host's.
  args({"-FullScreen", "0", "Shared=0", "-UserName", "bob", "--", "-x", "--", "s3"});
  EXPECT_EQ("1", std::string(options.get("FullScreen")->getValueStr().get()));
  EXPECT_EQ("0", std::string(options.get("Shared")->getValueStr().get()));
  EXPECT_EQ("bob", std::string(options.get("UserName")->getValueStr().get()));
  std::vector<std::string> hosts;
  for (const plat::String& h : mgr.getHosts()) hosts.push_back(h.get());
  EXPECT_EQ((std::vector<std::string>{"0", "-x", "--", "s3"}), hosts);
  std::vector<std::string> kept;
  for (const plat::String& w : gaxVwr::optionWords) kept.push_back(w.get());
  EXPECT_EQ((std::vector<std::string>{"-FullScreen", "Shared=0", "-UserName", "bob"}), kept);
}

// Other users' process listings must not show a secret given on the
// command line; the copies kept for child viewers still hold it.
TEST_F(Sessions, EverySecretValueTurnsToDotsOnceTheOptionsHoldIt) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
    {{"-Ticket", "0a0b0c"}, {"-Ticket", "......"}},
    {{"Ticket=0a0b"}, {"..........."}},
    {{"--ticket=0a"}, {"..........."}},
    {{"-s3", "0102", "-FullScreen"}, {"-s3", "....", "-FullScreen"}},
    {{"-ProxyPassword", "00ff", "-ProxyUserName", "ann"},
     {"-ProxyPassword", "....", "-ProxyUserName", "ann"}},
    {{"-FullScreen", "proxypassword=00ff"}, {"-FullScreen", ".................."}},
    // A password inside the proxy's address, given with the name or after it.
    {{"ProxyServer=socks5://ann:pw@proxy:1080"}, {"ProxyServer=socks5://ann:..@proxy:1080"}},
    {{"-ProxyServer", "ann:p@s:s@proxy", "-ProxyType=socks"},
     {"-ProxyServer", "ann:.....@proxy", "-ProxyType=socks"}},
    {{"-ProxyServer", "socks5://ann@proxy:1080"}, {"-ProxyServer", "socks5://ann@proxy:1080"}},
    // The word after the name is its value whatever it holds, an '=' too.
    {{"-ProxyServer", "socks5://ann:p=w@proxy:1080"}, {"-ProxyServer", "socks5://ann:...@proxy:1080"}},
    {{"-proxyserver", "ann:=@proxy"}, {"-proxyserver", "ann:.@proxy"}},
  };
  for (const Case& c : cases) {
    gaxVwr::optionWords.clear();
    args(c.in);
    EXPECT_EQ(c.out, words_) << c.in[0];
    std::vector<std::string> kept;
    for (const plat::String& w : gaxVwr::optionWords) kept.push_back(w.get());
    EXPECT_EQ(c.in, kept);
  }
  rfbsec::ticket.unset(plat::PreferencePriority);
  rfbsec::s3.unset(plat::PreferencePriority);
}

// Every secret turns to dots before any word is read: a word that fails,
// and the box that may then wait, leave none after it in the process's
// arguments, however it is spelled. A word after a secret's name goes
// whatever it turns out to be.
TEST_F(Sessions, EverySecretTurnsToDotsBeforeAnyWordIsRead) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
    {{"-FetchDir=bad\xff", "-Ticket", "0a0b"}, {"-FetchDir=bad\xff", "-Ticket", "...."}},
    {{"-NoSuchOption", "--PROXYPASSWORD=pw", "S3", "0102", "ticket=0a"},
     {"-NoSuchOption", "..................", "S3", "....", "........."}},
    {{"-Ticket", "-ProxyPassword", "pw", "host"}, {"-Ticket", "..............", "..", "host"}},
    {{"-Ticket=", "host", "--", "-s3", "0102"}, {"........", "host", "--", "-s3", "...."}},
    {{"-FetchDir=bad\xff", "--proxyserver=ann:pw@proxy"}, {"-FetchDir=bad\xff", "--proxyserver=ann:..@proxy"}},
  };
  for (const Case& c : cases) {
    try {
      args(c.in);
    } catch (const plat::Exception&) {
    }
    EXPECT_EQ(c.out, words_) << c.in[0];
  }
  rfbsec::ticket.unset(plat::PreferencePriority);
  rfbsec::s3.unset(plat::PreferencePriority);
}

// A refused secret is named, its value never shown, and never taken for a
// host name; the process, which may live on to show the error, no longer
// holds the value in its arguments.
TEST_F(Sessions, AnOptionNobodyTakesIsABadArgument) {
  const std::string secret = "zz0123456789abcdef";
  struct Case {
    std::vector<std::string> words;
    std::string shown;
  } cases[] = {
    {{"-NoSuchOption"}, "-NoSuchOption"},
    {{"-8bit=maybe"}, "-8bit=maybe"},
    {{"--ViewOnly=perhaps"}, "--ViewOnly=perhaps"},
    {{"-Ticket=" + secret}, "-Ticket=<hidden>"},
    {{"--TICKET=0"}, "--TICKET=<hidden>"},
    {{"Ticket=" + secret}, "Ticket=<hidden>"},
    {{"-s3=zz01"}, "-s3=<hidden>"},
    {{"-Ticket", secret}, "-Ticket"},
    {{"-listen", "Ticket=" + secret}, "Ticket=<hidden>"},
    {{"-listen", "-Ticket", secret}, "-Ticket"},
    {{"-listen", "5994", "--", "Ticket=" + secret}, "Ticket=<hidden>"},
    {{"-listen", "--", "-Ticket=" + secret}, "-Ticket=<hidden>"},
    {{"--", "ProxyPassword=" + secret}, "ProxyPassword=<hidden>"},
    {{"--", "--proxypassword=" + secret}, "--proxypassword=<hidden>"},
    {{"--", "ProxyServer=socks5://ann:" + secret + "@proxy"}, "ProxyServer=socks5://ann:<hidden>@proxy"},
    {{"--", "-ProxyServer", "ann:" + secret + "@proxy"}, "-ProxyServer"},
    // A secret's name in a host's place, its value in the next word.
    {{"--", "-Ticket", secret}, "-Ticket"},
    {{"--", "Ticket", secret}, "Ticket"},
    {{"--", "-ProxyPassword", secret}, "-ProxyPassword"},
    {{"-FullScreen", "--", "--TICKET", secret}, "--TICKET"},
    {{"Ticket", secret}, "Ticket"},
    {{"-listen", "Ticket", secret}, "Ticket"},
  };
  for (const Case& c : cases) {
    try {
      args(c.words);
      ADD_FAILURE() << c.shown << " was taken";
    } catch (plat::Exception& e) {
      EXPECT_STREQ("BadCmdLineArg", e.type) << c.shown;
      EXPECT_EQ("Bad argument '" + c.shown + "'.  Run with -help for usage.",
                std::string(e.str()));
    }
    for (const std::string& w : words_) EXPECT_EQ(std::string::npos, w.find(secret)) << w;
  }
  EXPECT_TRUE(mgr.getHosts().empty());

  // A value the parameter itself refuses goes the same way.
  EXPECT_THROW(args({"-ProxyPassword", "bad\xff" + secret}), plat::BadUtf8);
  EXPECT_EQ(std::string::npos, words_[1].find(secret)) << words_[1];
}

// The words kept for child viewers hold a secret only until they go, a
// password inside the proxy's address too.
TEST_F(Sessions, NoCopyOfASecretOptionOutlivesTheOptionWords) {
  zortest::SecretBytes secret = zortest::SecretBytes::hexOf({24, zortest::SecretBytes::Binary});
  for (bool proxy : {false, true}) {
    for (bool oneWord : {false, true}) {
      // Writable words, as the program's own argument area is, made in
      // place: no copy is left behind.
      std::vector<char> option, value;
      option.reserve(128);
      value.reserve(128);
      const char* name = proxy ? "-ProxyServer" : "-Ticket";
      for (const char* c = name; *c; c++) option.push_back(*c);
      if (oneWord) option.push_back('=');
      std::vector<char>& holder = oneWord ? option : value;
      if (!oneWord) option.push_back('\0');
      for (const char* c = proxy ? "ann:" : ""; *c; c++) holder.push_back(*c);
      holder.insert(holder.end(), secret.c_str(), secret.c_str() + secret.size());
      for (const char* c = proxy ? "@proxy:3128" : ""; *c; c++) holder.push_back(*c);
      holder.push_back('\0');
      const char* words[] = {option.data(), oneWord ? nullptr : value.data(), nullptr};
      mgr.processArgs(words);
      if (!proxy) EXPECT_EQ(24, rfbsec::ticket.length());
      EXPECT_EQ(oneWord ? 1u : 2u, gaxVwr::optionWords.size());
      gaxVwr::optionWords.clear();
      rfbsec::ticket.unset(plat::PreferencePriority);
      options.get("ProxyServer")->unset(plat::PreferencePriority);
      EXPECT_FALSE(secret.foundElsewhere()) << proxy << oneWord;
    }
  }
}

namespace {

  plat::ConfigParameter* enableTest() {
    // Made here only while the program does not define it yet.
    static std::unique_ptr<plat::BoolParameter> own;
    plat::ConfigParameter* p = plat::Configuration::global()->find("_EnableTest");
    if (!p) {
      own.reset(new plat::BoolParameter("_EnableTest", "Enable application testing.", false));
      p = own.get();
    }
    return p;
  }

}

// Test automation lets a local program drive every dialog, so a
// connection file that came from elsewhere must not switch it on.
TEST_F(Sessions, TestAutomationIsNeverSwitchedOnByAConnectionFile) {
  plat::ConfigParameter* testing = enableTest();
  zortest::ScratchDir dir;
  dir.write("saved.zor", "[Connection]\nHost=pc\n[Options]\n_EnableTest=1\nFullScreen=1\n");

  args({"-config", dir.at("saved.zor")});
  EXPECT_EQ("0", std::string(testing->getValueStr().get()));
  EXPECT_EQ(plat::DefaultPriority, testing->getPriority());
  EXPECT_EQ("1", std::string(options.get("FullScreen")->getValueStr().get()));

  args({"_EnableTest=1", dir.at("saved.zor")});
  EXPECT_EQ("1", std::string(testing->getValueStr().get()));
  testing->unset(plat::PreferencePriority);
}

TEST_F(Sessions, FeaturesComeInTheirFixedOrder) {
  std::vector<std::string> names;
  for (feature::Feature* f : mgr.getFeatures()) names.push_back(f->getName());
  // The test's own connector comes last.
  std::vector<std::string> expected = {
    "IdStore",        "SecVerifyGax",   "UserPasswdGax", "RsaKeyGax",    "F8Menu",       "MsgBox",
    "Toolbar",        "KeepAlive",      "TcpConnect",    "OptionsDlg",   "AboutDlg",     "BadVersion",
    "NewConn",        "SaveConn",       "NewConnDlg",    "InfoDlg",      "GaxCommon",
    "SelectDesktop",  "Minimize",       "RelPtr",        "SecurityArd",  "SecurityNoneCiphers",
    "SecurityRA2",    "SecurityRA4",    "SecurityTicket", "SecurityS3",  "Sso",
    "Zeroconf",       "Print",          "Ft",            "VirtualMedia", "Chat",
    "CtrlComms",      "MiscAliases",    "ListenMode",    "FileOptions",  "PasswdFile",
    names.back()};
  EXPECT_EQ(expected, names);
}

namespace {

  std::vector<uint32_t> types(vwr::CSession* s) {
    std::vector<uint32_t> list;
    s->secTypeFactories.listTypes(list);
    return list;
  }

  bool offersMethod4(vwr::CSession* s) {
    std::vector<uint32_t> list;
    s->getAuthMethods(nullptr, list);
    return std::count(list.begin(), list.end(), 4u) == 1;
  }

}

TEST_F(Sessions, SecurityModulesOfferTheirTypesAndSingleSignOnFollowsItsOption) {
  zortest::ServerConfig quiet = quietServer();
  zortest::ScriptedServer server(quiet);
  args({name(server.port())});
  mgr.start();
  ASSERT_EQ(1u, mgr.sessionCount());
  vwr::CSession* s = mgr.sessions.at(0);
  // Without Ticket or s3 none of 3, 4, 9 and 10.
  const std::vector<uint32_t> all = {1, 2, 5, 6, 11, 12, 13, 14, 30, 129, 130, 131, 132, 133, 134};
  EXPECT_EQ(all, types(s));
  EXPECT_TRUE(offersMethod4(s));

  plat::BoolParameter* sso = s->options.getBoolParameter("SingleSignOn");
  ASSERT_TRUE(sso);
  EXPECT_TRUE(static_cast<bool>(*sso));
  sso->setValue(false, plat::PreferencePriority);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 5, 6, 13, 30, 129, 130, 133}), types(s));
  EXPECT_FALSE(offersMethod4(s));
  sso->setValue(true, plat::PreferencePriority);
  EXPECT_EQ(all, types(s));
  EXPECT_TRUE(offersMethod4(s));
}

TEST_F(Sessions, ATicketMakesTypes9And10Available) {
  rfbsec::ticket.setParam("000102030405060708090a0b", plat::PreferencePriority);
  zortest::ScriptedServer server(quietServer());
  args({name(server.port())});
  mgr.start();
  ASSERT_EQ(1u, mgr.sessionCount());
  std::vector<uint32_t> list = types(mgr.sessions.at(0));
  rfbsec::ticket.unset(plat::PreferencePriority);
  EXPECT_EQ(1, std::count(list.begin(), list.end(), 9u));
  EXPECT_EQ(1, std::count(list.begin(), list.end(), 10u));
  EXPECT_EQ(0, std::count(list.begin(), list.end(), 3u));
}

TEST_F(Sessions, EveryFeaturesEntriesStandInTheirGroupsInFeatureOrder) {
  zortest::ScriptedServer server(quietServer());
  args({name(server.port())});
  mgr.start();
  ASSERT_EQ(1u, mgr.sessionCount());
  vwr::CSession* session = mgr.sessions.at(0);
  EXPECT_EQ(vwrtest::read(*session->toolbar),
            "New connection,Save connection,Close connection,-,Options,Full screen mode,"
            "Send Ctrl+Alt+Del,-,Zor Server does not support file transfer,Start chat session,-,"
            "Connection information");
  EXPECT_EQ(vwrtest::read(*session->f8Menu),
            "&Full Screen,Relative &Pointer Motion,-,Send F8,Send Ctrl+Alt+&Del,Ctr&l key,"
            "Al&t key,-,Refres&h Screen,-,&Options...,Abo&ut Zor Viewer...,Ne&w Connection...,"
            "S&ave Connection...,Connection &Info...,&Close Zor Viewer,Mi&nimize,-,"
            "File Tran&sfer...,Sta&rt chat session...");
}
