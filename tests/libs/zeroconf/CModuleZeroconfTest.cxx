/*
 * Runs the zeroconf module in a session whose new-connection window is a stub, and checks what the
 * user would see. The fixture registers the features, open writes the recent hosts and starts the
 * session, and the tests then type, publish and withdraw while watching labels and icons. Further
 * tests cover the choice of connector and how an entry matches a search. The zeroconf parameter
 * and the Avahi binding are global, so both are reset after use.
 */
#include "libs/zeroconf/CModuleZeroconf.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/Configuration.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"
#include "libs/zeroconf/Avahi/AvahiCommon.h"
#include "libs/zeroconf/ZeroconfResolver.h"

#include "tests/libs/cmisc/FeatureSession.h"
#include "tests/libs/cmisc/NewConnWindowStub.h"
#include "tests/support/AvahiDaemon.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using cmisc::test::Labels;
using cmisc::test::StubFeature;
using cmisc::test::StubWindow;
using zortest::AvahiDaemon;
using zortest::ScratchDir;

namespace {

  // The parts are the domain, the service type and the instance name.
  const char labPc[] = "[mdns:local./_rfb._tcp/Lab PC]";

  void enableZeroconf(bool on) {
    plat::Configuration::global()->set("_EnableZeroconf", on ? "1" : "0", 50);
  }

  // A session with the TCP connector, the new-connection model over a stub
  // window and zeroconf, in feature order.
  struct ZeroconfList : public cmisc::test::FeatureSession {
    ZeroconfList() {
      new cmisc::CFeatureTcpConnect(&mgr);
      new StubFeature(&mgr);
      // Must stay the last feature: open takes the session's last module to be the zeroconf one.
      new zeroconf::CFeatureZeroconf(&mgr);
      featuresMade();
      enableZeroconf(true);
    }
    ~ZeroconfList() override { enableZeroconf(false); }
    StubWindow& open(const std::string& recentHosts) {
      // Written before the session starts, so that the list is there when the recent entries are
      // loaded.
      dir.write("recent_hosts", recentHosts);
      module = dynamic_cast<zeroconf::CModuleZeroconf*>(newSession().modules.back());
      session->start(nullptr, true);
      return *static_cast<StubWindow*>(session->newConnDlg);
    }

    zeroconf::CModuleZeroconf* module = nullptr;
  };

}

TEST_F(ZeroconfList, BrowsedServersShowOnlyAmongSearchResults) {
  AvahiDaemon daemon;
  auto publisher = daemon.publish("Lab PC", "_rfb._tcp", 5987);
  StubWindow& w = open("");
  ASSERT_NE(nullptr, module);
  ASSERT_TRUE(waitUntil([&] { return !module->listed->empty(); }));
  // The server has been found, but an empty search shows no browsed entries.
  EXPECT_EQ(Labels(), w.shown);

  w.type("lab");
  EXPECT_EQ(Labels({"Search", "Connect to \"lab\"", "Lab PC"}), w.shown);
  // Index 2 is the server, after the heading and the connect row.
  EXPECT_EQ("tcpConnectOnline", w.icons.at(2));
  w.type("");
  EXPECT_EQ(Labels(), w.shown);

  // Hidden and shown again: a new browse, the entries found stay.
  module->serverListShown(false);
  // Hiding ends the browse and forgets what it reported in known, while listed keeps its entry.
  EXPECT_EQ(nullptr, module->browser);
  EXPECT_TRUE(module->known.empty());
  EXPECT_EQ(1u, module->listed->size());
  module->serverListShown(true);
  EXPECT_NE(nullptr, module->browser);
  // Waits on known because listed was never emptied. The new browse must have seen the service
  // before it is withdrawn, or its removal would go unnoticed.
  ASSERT_TRUE(waitUntil([&] { return module->known.count(labPc) == 1; }));

  publisher.reset();
  EXPECT_TRUE(waitUntil([&] { return module->listed->empty(); }));
  EXPECT_TRUE(module->known.empty());
}

TEST_F(ZeroconfList, RecentEndpointFollowsThePublisher) {
  AvahiDaemon daemon;
  StubWindow& w = open(std::string(labPc) + "\n");
  EXPECT_EQ(Labels({"Recent", "Lab PC"}), w.shown);
  EXPECT_EQ("tcpConnect", w.icons.at(1));
  auto publisher = daemon.publish("Lab PC", "_rfb._tcp", 5987);
  EXPECT_TRUE(waitUntil([&] { return w.icons.at(1) == "tcpConnectOnline"; }));
  publisher.reset();
  EXPECT_TRUE(waitUntil([&] { return w.icons.at(1) == "tcpConnect"; }));
  // A recent entry outlives its publisher; the icon alone changes.
  EXPECT_EQ(Labels({"Recent", "Lab PC"}), w.shown);
}

TEST_F(ZeroconfList, WithoutZeroconfNamesStillConnect) {
  // Undoes the fixture's setting before the session is made.
  enableZeroconf(false);
  StubWindow& w = open("");
  EXPECT_EQ(nullptr, module->browser);
  w.type(labPc);
  EXPECT_EQ(nullptr, w.typedEntry);
  EXPECT_EQ(nullptr, module->serverListEntry(labPc, true));

  session->options.host = plat::String(labPc);
  // Turning browsing off does not stop a full service name from getting its connector. An ordinary
  // host such as "pc:1" yields null, and a bracketed name without an instance throws.
  std::unique_ptr<io::IoConnector> connector(module->createConnector());
  EXPECT_NE(nullptr, dynamic_cast<zeroconf::DnsServiceAddrConnector*>(connector.get()));
  session->options.host = plat::String("pc:1");
  EXPECT_EQ(nullptr, module->createConnector());
  session->options.host = plat::String("[mdns:local./_rfb._tcp]");
  EXPECT_THROW(module->createConnector(), plat::Exception);

  // Without the library nothing is browsed.
  enableZeroconf(true);
  // From here the parameter is on, so the missing library is what keeps the browser null.
  zeroconf::avahi::replaceApi(nullptr, "zor-missing-common[3]");
  module->serverListShown(true);
  EXPECT_EQ(nullptr, module->browser);
  zeroconf::avahi::replaceApi(nullptr, nullptr);
}

TEST(ZeroconfEntry, Matching) {
  zeroconf::ZeroconfEntry entry("Lab PC", labPc, false, zeroconf::ZeroconfEntry::Browsed);
  struct Case {
    const char* search;
    bool matches;
  } cases[] = {{"lab pc", true}, {"lab", true}, {"ab p", true}, {"la", false},
               {"pc", false}, {"", false}, {"lab pc 2", false}};
  // Matching ignores case and finds text anywhere in the name, but the two-letter searches fail
  // although "Lab PC" contains them; "lab" with three letters succeeds.
  for (const Case& c : cases) EXPECT_EQ(c.matches, entry.matches(c.search)) << c.search;
  EXPECT_STREQ("Lab PC", entry.displayName());
  EXPECT_STREQ(labPc, entry.serverName());
  zeroconf::ZeroconfEntry typed("Lab PC", labPc, true, zeroconf::ZeroconfEntry::Typed);
  // A typed entry displays the full server name instead of the short one.
  EXPECT_STREQ(labPc, typed.displayName());
  EXPECT_STREQ("tcpConnect", typed.iconName());
}
