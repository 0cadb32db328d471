/*
 * Resolves service names to host and port through a test daemon and checks both answers and
 * failures. Outcome records what the callback receives, and waitFor serves the dispatcher until
 * one answer of either kind has come. One test swaps the process-wide Avahi binding and must put
 * it back before it ends.
 */
#include "libs/zeroconf/Avahi/AvahiResolver.h"

#include "lib1/io/FdSelectManager.h"
#include "libs/zeroconf/Avahi/AvahiCommon.h"

#include "tests/support/AvahiDaemon.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using zeroconf::avahi::AvahiResolver;
using zortest::AvahiDaemon;

namespace {

  struct Outcome : zeroconf::DnsServiceResolver::Callback {
    void resolved(zeroconf::DnsServiceResolver*, const char* h, int p) override {
      host = h;
      port = p;
      answers++;
    }
    void resolveFailed(zeroconf::DnsServiceResolver*, const plat::Exception& e) override {
      error = e.str();
      // Failures count as answers too, so waitFor ends on either result.
      answers++;
    }
    std::string host;
    int port = 0;
    std::string error;
    int answers = 0;
  };

  struct Resolving : public ::testing::Test {
    // Serves the dispatcher until the outcome.
    void waitFor(Outcome& outcome) {
      // The result of the wait is dropped; a test notices a timeout by looking at the outcome.
      zortest::waitUntil([&] { return outcome.answers > 0; }, [this] { dispatcher.wait(20); });
    }
    io::FdSelectManager dispatcher;
  };

}

TEST_F(Resolving, PublishedServiceGivesHostAndPort) {
  AvahiDaemon daemon;
  auto publisher = daemon.publish("Lab PC", "_rfb._tcp", 5987);
  Outcome outcome;
  AvahiResolver resolver(&outcome, "Lab PC", "_rfb._tcp", "local.", 0, -1);
  waitFor(outcome);
  ASSERT_EQ(1, outcome.answers) << outcome.error;
  EXPECT_EQ(daemon.hostName() + ".", outcome.host);
  EXPECT_EQ(5987, outcome.port);

  Outcome missing;
  AvahiResolver nobody(&missing, "Nobody Here", "_rfb._tcp", "local.", 0, -1);
  waitFor(missing);
  ASSERT_EQ(1, missing.answers);
  EXPECT_EQ("Timed out searching for the zeroconf service", missing.error);
}

TEST_F(Resolving, AbsentDaemonIsReportedLater) {
  AvahiDaemon busOnly(false);
  Outcome outcome;
  AvahiResolver resolver(&outcome, "Lab PC", "_rfb._tcp", "local.", 0, -1);
  // Nothing may be reported from inside the constructor, where the caller does not yet have its
  // resolver.
  EXPECT_EQ(0, outcome.answers);
  waitFor(outcome);
  EXPECT_EQ("The Avahi service is not running.", outcome.error);

  // Deleted or cancelled before the timer: nothing arrives.
  Outcome quiet;
  std::unique_ptr<AvahiResolver> deleted(
      new AvahiResolver(&quiet, "Lab PC", "_rfb._tcp", "local.", 0, -1));
  AvahiResolver cancelled(&quiet, "Lab PC", "_rfb._tcp", "local.", 0, -1);
  deleted.reset();
  cancelled.cancel();
  // The marker is created last and fails in the same way, so once it has answered, the two before
  // it have had their chance to call back.
  Outcome marker;
  AvahiResolver later(&marker, "Lab PC", "_rfb._tcp", "local.", 0, -1);
  waitFor(marker);
  EXPECT_EQ(0, quiet.answers);
}

TEST_F(Resolving, MissingLibraryThrowsFromTheConstructor) {
  zeroconf::avahi::replaceApi(nullptr, "zor-missing-common[3]");
  Outcome outcome;
  try {
    AvahiResolver resolver(&outcome, "Lab PC", "_rfb._tcp", "local.", 0, -1);
    // Reached when no exception was thrown, which would otherwise pass unnoticed.
    ADD_FAILURE() << "constructed";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("Avahi library not found", e.str());
  }
  // Null for both names brings back the default libraries, which later tests in this process need.
  zeroconf::avahi::replaceApi(nullptr, nullptr);
  EXPECT_TRUE(zeroconf::avahi::isLoaded());
}

TEST_F(Resolving, HostNamesEndWithOneDot) {
  // A final dot is added unless one is there. In the last case the backslash escapes the dot,
  // making it part of the name, so another follows.
  struct Case {
    const char* found;
    const char* delivered;
  } cases[] = {{"pc.local", "pc.local."}, {"pc.local.", "pc.local."}, {"pc\\.", "pc\\.."}};
  AvahiDaemon busOnly(false);
  for (const Case& c : cases) {
    Outcome outcome;
    AvahiResolver resolver(&outcome, "x", "_rfb._tcp", "local.", 0, -1);
    waitFor(outcome);  // the daemon's absence, which is replaced below
    // Makes the resolver wait again: no stored failure, the callback in place and a fresh outcome
    // with zero answers, so that the next waitFor does not return at once.
    resolver.failure.reset();
    resolver.callback = &outcome;
    outcome = Outcome();
    resolver.event(nullptr, AVAHI_RESOLVER_FOUND, c.found, 5900);
    waitFor(outcome);
    EXPECT_EQ(c.delivered, outcome.host);
  }
}
