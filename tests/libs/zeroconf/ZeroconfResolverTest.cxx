/*
 * Drives DnsServiceAddrConnector from startConnect through a resolution to a TCP connection or an
 * error. The fixture replaces the process-wide DnsServiceProvider::current with a provider whose
 * resolvers answer from a timer, so results arrive while the test runs its dispatcher, and a
 * Receiver stores them. The last test puts the saved provider back and checks the errors for an
 * absent daemon and an absent library.
 */
#include "libs/zeroconf/ZeroconfResolver.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/Io.h"
#include "lib1/io/IpInfo.h"
#include "lib1/plat/Timer.h"
#include "libs/zeroconf/Avahi/AvahiCommon.h"

#include "tests/support/AvahiDaemon.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using zeroconf::DnsServiceAddrConnector;
using zeroconf::DnsServiceProvider;

namespace {

  // Answers every resolution with a fixed host and port, as the daemon's
  // answer stands in for: the daemon's own host names with a final '.'
  // reach TCP only through an mDNS-capable name service.
  struct FixedResolver : zeroconf::DnsServiceResolver, plat::Timer::Callback {
    typedef zeroconf::DnsServiceResolver::Callback Answer;
    FixedResolver(Answer* cb, std::string host, int port, bool fail)
      : cb(cb), host(std::move(host)), port(port), fail(fail), timer(this) {
      // Even with a zero delay the answer comes later, from the timer, so the connector holds its
      // resolver before it is called back and a test has time to cancel.
      timer.start(0);
    }
    // The timer may still expire afterwards; it then finds no callback and does nothing.
    void cancel() override { cb = nullptr; }
    bool timerExpired(plat::Timer*) override {
      Answer* c = cb;
      // Cleared before the call, so one resolver answers at most once.
      cb = nullptr;
      if (c && fail) c->resolveFailed(this, plat::Exception("no such service"));
      else if (c) c->resolved(this, host.c_str(), port);
      return false;
    }
    Answer* cb;
    std::string host;
    int port;
    bool fail;
    plat::Timer timer;
  };

  struct FixedProvider : DnsServiceProvider {
    bool isLoaded() override { return true; }
    zeroconf::DnsServiceBrowser* createBrowser(zeroconf::DnsServiceBrowser::Callback*,
                                               const char*, const char*, int, int) override {
      // These tests resolve names and do not browse.
      return nullptr;
    }
    zeroconf::DnsServiceResolver* createResolver(zeroconf::DnsServiceResolver::Callback* cb,
                                                 const char* name, const char* type,
                                                 const char* domain, int interface,
                                                 int protocol) override {
      // The arguments are kept as one string, such as "Lab PC|_rfb._tcp|local.|2|0", so that a
      // test can check them all with one comparison.
      asked = std::string(name) + "|" + type + "|" + domain + "|" + std::to_string(interface) +
              "|" + std::to_string(protocol);
      // The resolver copies host, port and fail now; changing them in the provider later affects
      // only resolvers created after that. The provider keeps no pointer to it.
      return new FixedResolver(cb, host, port, fail);
    }
    std::string host = "127.0.0.1";
    int port = 0;
    bool fail = false;
    std::string asked;
  };

  // A null io with an empty error means that nothing has arrived yet, which is what waitFor goes
  // by. Use a fresh Receiver for each attempt whose result matters: an old error would end the
  // wait at once.
  struct Receiver : io::IoConnected {
    void connected(io::IoConnector*, io::Io* got) override { io = got; }
    void connectFailed(io::IoConnector*, const plat::Exception& e) override { error = e.str(); }
    io::Io* io = nullptr;
    std::string error;
  };

  // A loopback listener on a port the system picks: it binds port 0, then reads the real number
  // back from the socket. fd must stay declared before port, whose initializer uses it.
  struct Listening {
    Listening()
      : fd(io::IpInfo::parseNumeric("127.0.0.1", 0).bindSocket(SOCK_STREAM)),
        port(io::IpInfo(fd, true).port()) {
      // Nobody calls accept: the kernel completes the handshake for connections waiting in the
      // backlog, which is enough for the client to count as connected.
      listen(fd, 4);
    }
    ~Listening() { close(fd); }
    int fd;
    int port;
  };

  struct Connecting : public ::testing::Test {
    // The old provider is saved before the global is pointed at a member of this fixture. The
    // destructor body puts it back while that member still exists.
    Connecting() : saved(DnsServiceProvider::current) { DnsServiceProvider::current = &fixed; }
    ~Connecting() override {
      // Covers the fixture's own receiver only; a test that connects with a local Receiver shuts
      // that connection down itself.
      if (receiver.io) receiver.io->shutdown(false, false);
      DnsServiceProvider::current = saved;
    }
    void waitFor(Receiver& r) {
      // Ends on either outcome. Running the dispatcher between checks is what lets the resolver's
      // timer and the socket make progress.
      zortest::waitUntil([&] { return r.io || !r.error.empty(); }, [this] { dispatcher.wait(20); });
    }
    io::FdSelectManager dispatcher;
    FixedProvider fixed;
    DnsServiceProvider* saved;
    Receiver receiver;
  };

}

TEST_F(Connecting, ResolvedServiceConnectsByTcpUnderItsName) {
  Listening server;
  fixed.port = server.port;
  // In "local." the bare service name is shown, in another domain the full DNS name.
  struct Case {
    const char* domain;
    std::string shown;
  } cases[] = {{"local.", "\"Lab PC\" ("}, {"example.com.", "\"Lab PC._rfb._tcp.example.com.\" ("}};
  for (const Case& c : cases) {
    Receiver r;
    DnsServiceAddrConnector connector("Lab PC", "_rfb._tcp", c.domain, 2, 0);
    connector.startConnect(&r);
    // Checked before any dispatching: startConnect itself asks for the resolver, and passes
    // interface 2 and protocol 0 through unchanged.
    EXPECT_EQ(std::string("Lab PC|_rfb._tcp|") + c.domain + "|2|0", fixed.asked);
    waitFor(r);
    ASSERT_NE(nullptr, r.io) << r.error;
    // A position of 0 means the display name begins with the expected text; what follows the
    // parenthesis is left open.
    EXPECT_EQ(0u, std::string(r.io->displayName()).find(c.shown)) << r.io->displayName();
    // The peer is named by its service, not by the resolved address and port, although the
    // connection runs over TCP.
    EXPECT_EQ(std::string("[mdns:") + c.domain + "/_rfb._tcp/Lab PC]", r.io->peerEndpoint());
    EXPECT_STREQ("", r.io->peerAddress());
    EXPECT_STREQ("mDNS-published service", connector.connectionType(false));
    r.io->shutdown(false, false);
  }
}

TEST_F(Connecting, FailuresReachTheOwner) {
  fixed.fail = true;
  DnsServiceAddrConnector unresolved("Lab PC", "_rfb._tcp", "local.", 0, -1);
  unresolved.startConnect(&receiver);
  waitFor(receiver);
  EXPECT_EQ("no such service", receiver.error);

  // A port that refuses: bound, never listening.
  int fd = io::IpInfo::parseNumeric("127.0.0.1", 0).bindSocket(SOCK_STREAM);
  fixed.fail = false;
  fixed.port = io::IpInfo(fd, true).port();
  Receiver refused;
  DnsServiceAddrConnector connector("Lab PC", "_rfb._tcp", "local.", 0, -1);
  connector.startConnect(&refused);
  waitFor(refused);
  // The socket is held until the outcome is in, so that no other program can take the port and
  // accept the connection.
  close(fd);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(nullptr, refused.io);

  // Cancelled: nothing follows.
  Receiver quiet;
  DnsServiceAddrConnector cancelled("Lab PC", "_rfb._tcp", "local.", 0, -1);
  cancelled.startConnect(&quiet);
  cancelled.cancel();
  // Silence cannot be waited for, so a second attempt with the same zero delay is started after
  // the cancelled one. Once its failure has arrived, the cancelled attempt has had its turn too.
  Receiver marker;
  DnsServiceAddrConnector later("Lab PC", "_rfb._tcp", "local.", 0, -1);
  fixed.fail = true;
  later.startConnect(&marker);
  waitFor(marker);
  EXPECT_TRUE(quiet.error.empty());
  EXPECT_EQ(nullptr, quiet.io);
}

TEST_F(Connecting, ThroughTheDaemonLibrary) {
  DnsServiceProvider::current = saved;
  {
    // A message bus with no mDNS daemon on it: the library loads, but the service does not answer.
    zortest::AvahiDaemon busOnly(false);
    DnsServiceAddrConnector connector("Lab PC", "_rfb._tcp", "local.", 0, -1);
    connector.startConnect(&receiver);
    // This failure comes through the callback, after startConnect has returned. A missing library,
    // below, is thrown out of startConnect instead.
    EXPECT_TRUE(receiver.error.empty());
    waitFor(receiver);
    EXPECT_EQ("The Avahi service is not running.", receiver.error);
  }
  zeroconf::avahi::replaceApi(nullptr, "zor-missing-common[3]");
  DnsServiceAddrConnector connector("Lab PC", "_rfb._tcp", "local.", 0, -1);
  try {
    connector.startConnect(&receiver);
    ADD_FAILURE() << "started";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("Avahi library not found", e.str());
  }
  zeroconf::avahi::replaceApi(nullptr, nullptr);
}
