/*
 * Runs the Avahi browser against a test daemon and checks what reaches its callback. Events turns
 * each callback into a line of text, and Browsing serves the dispatcher until an expected line
 * appears. Results from the daemon arrive during those waits, so a test publishes or withdraws a
 * service first and then waits.
 */
#include "libs/zeroconf/Avahi/AvahiBrowser.h"

#include "lib1/io/FdSelectManager.h"

#include "tests/support/AvahiDaemon.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zeroconf::avahi::AvahiBrowser;
using zortest::AvahiDaemon;

namespace {

  struct Events : zeroconf::DnsServiceBrowser::Callback {
    void serviceChanged(zeroconf::DnsServiceBrowser*, bool added, const char* name,
                        const char* type, const char* domain, int, int protocol) override {
      // A line reads "+Lab PC _rfb._tcp local. 0": sign, name, type, domain, protocol. The
      // interface is left out, so the text is the same on whichever one the service is seen.
      seen.push_back(std::string(added ? "+" : "-") + name + " " + type + " " + domain + " " +
                     std::to_string(protocol));
    }
    void browseFailed(zeroconf::DnsServiceBrowser*, const plat::Exception& e) override {
      failures.push_back(e.str());
    }
    bool has(const std::string& line) const {
      for (const std::string& s : seen)
        if (s == line) return true;
      return false;
    }
    std::vector<std::string> seen;
    std::vector<std::string> failures;
  };

  struct Browsing : public ::testing::Test {
    bool waitUntil(const std::function<bool()>& done) {
      return zortest::waitUntil(done, [this] { dispatcher.wait(20); });
    }
    io::FdSelectManager dispatcher;
  };

}

TEST_F(Browsing, ServicesComeAndGo) {
  AvahiDaemon daemon;
  Events events;
  // Interface 0 and protocol -1 both stand for any, as the number tests below show.
  AvahiBrowser browser(&events, "_rfb._tcp", nullptr, 0, -1);
  auto publisher = daemon.publish("Lab PC", "_rfb._tcp", 5987);
  EXPECT_TRUE(waitUntil([&] { return events.has("+Lab PC _rfb._tcp local. 0"); }));
  // Destroying the publisher withdraws the service.
  publisher.reset();
  EXPECT_TRUE(waitUntil([&] { return events.has("-Lab PC _rfb._tcp local. 0"); }));
  EXPECT_TRUE(events.failures.empty());

  // A name that is not UTF-8 never reaches the callback.
  size_t before = events.seen.size();
  // Calls the handler directly with a name holding the byte 0xFF, which UTF-8 never contains. The
  // good name after it shows that the browser still delivers.
  browser.event(browser.browser, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AVAHI_BROWSER_NEW, "bad\xff", "_rfb._tcp",
                "local");
  browser.event(browser.browser, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AVAHI_BROWSER_NEW, "good", "_rfb._tcp",
                "local");
  ASSERT_EQ(before + 1, events.seen.size());
  EXPECT_EQ("+good _rfb._tcp local. 0", events.seen.back());
}

TEST_F(Browsing, AbsentDaemonIsReportedLater) {
  AvahiDaemon busOnly(false);
  Events events;
  AvahiBrowser browser(&events, "_rfb._tcp", nullptr, 0, -1);
  // The constructor must not call back; the failure comes once the dispatcher runs.
  EXPECT_TRUE(events.failures.empty());
  ASSERT_TRUE(waitUntil([&] { return !events.failures.empty(); }));
  EXPECT_EQ("avahi_client_new: Daemon not running (-26)", events.failures[0]);
}

TEST(AvahiNumbers, InterfaceAndProtocol) {
  using namespace zeroconf::avahi;
  EXPECT_EQ(AVAHI_IF_UNSPEC, toAvahiInterface(0));
  EXPECT_EQ(3, toAvahiInterface(3));
  EXPECT_EQ(0, fromAvahiInterface(AVAHI_IF_UNSPEC));
  EXPECT_EQ(AVAHI_PROTO_INET6, toAvahiProtocol(1));
  EXPECT_EQ(AVAHI_PROTO_UNSPEC, toAvahiProtocol(-1));
  // Numbers outside the known protocols fall back to any, in both directions.
  EXPECT_EQ(AVAHI_PROTO_UNSPEC, toAvahiProtocol(7));
  EXPECT_EQ(-1, fromAvahiProtocol(9));
}
