/*
 * Checks how listening sockets are set up and served: a TcpListenerManager turns a port and an
 * address list into listeners, and a TcpListener hands its connections to an acceptor. A change of
 * port, addresses or filter is followed by a query for the listeners, which shows the new set or
 * the failure. Connections are accepted while the FdSelectManager runs, so the tests drive it with
 * runUntil or wait.
 */
#include "lib1/io/TcpListenerManager.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/Io.h"
#include "lib1/rdr/InStream.h"
#include "lib1/io/TcpFilter.h"
#include "lib1/io/TcpListener.h"
#include "tests/lib1/io/Loopback.h"
#include "tests/lib1/io/CollectingAcceptor.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

  // The result is a snapshot, so tests take it again after they change a setting.
  std::vector<io::TcpListener*> listenersOf(const io::TcpListenerManager& m) {
    std::vector<io::TcpListener*> out;
    m.getListeners(&out);
    return out;
  }

  std::string hostOf(io::TcpListener* l) { return l->localInfo().hostText(); }

}

TEST(TcpListenerManager, AnyAddressesWithIpv4First) {
  io::FdSelectManager mgr(true);
  CollectingAcceptor acceptor;
  EXPECT_NO_THROW(io::TcpListenerManager(0, &acceptor));
  // Without an acceptor there is nothing to listen for, so the answer is false even with a port.
  // The vector may be null when just the yes or no is wanted.
  EXPECT_FALSE(io::TcpListenerManager(refusedPort(), nullptr).getListeners(nullptr));

  io::TcpListenerManager manager(refusedPort(), &acceptor);
  std::vector<io::TcpListener*> all = listenersOf(manager);
  ASSERT_GE(all.size(), 1u);
  EXPECT_EQ(AF_INET, all[0]->localInfo().family());
  EXPECT_TRUE(all[0]->localInfo().isAny());
  // The IPv6 listener is optional, as a host may lack IPv6; if there is one, it follows the IPv4
  // one.
  if (all.size() == 2) {
    EXPECT_EQ(AF_INET6, all[1]->localInfo().family());
  }

  // A filter that does not accept everything keeps IPv6 away.
  manager.setFilter("+127.0.0.1");
  all = listenersOf(manager);
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(AF_INET, all[0]->localInfo().family());

  // The kernel completes the connection and queues it, so the client can connect before the loop
  // below accepts it.
  zortest::TestSocket client = zortest::TestSocket::connectLoopback(all[0]->localInfo().port());
  runUntil(mgr, [&] { return !acceptor.accepted.empty(); });
  ASSERT_EQ(1u, acceptor.accepted.size());
  EXPECT_TRUE(acceptor.accepted[0]->hasFlag("incoming"));
}

TEST(TcpListenerManager, ConfiguredAddresses) {
  io::FdSelectManager mgr(true);
  CollectingAcceptor acceptor;
  io::TcpListenerManager manager(0, &acceptor);
  // The empty entries after the trailing commas are skipped, which leaves one address.
  manager.setAddresses("127.0.0.1,,");
  manager.setPort(refusedPort());
  std::vector<io::TcpListener*> one = listenersOf(manager);
  ASSERT_EQ(1u, one.size());
  EXPECT_EQ("127.0.0.1", hostOf(one[0]));
  plat::StringList addresses;
  manager.getListenAddresses(addresses);
  ASSERT_EQ(1u, addresses.size());
  EXPECT_STREQ("127.0.0.1", addresses[0].get());
  // The same value again leaves the listeners alone.
  manager.setPort(one[0]->localInfo().port());
  manager.setAddresses("127.0.0.1,,");
  // This compares the listener pointers, so new listeners on the same address would not do.
  EXPECT_EQ(one, listenersOf(manager));

  // A list of nothing but separators counts as empty and means any address.
  manager.setAddresses(" , ,");
  EXPECT_TRUE(listenersOf(manager)[0]->localInfo().isAny());

  zortest::LogCapture log("TcpListenerManager", true);
  manager.setAddresses("127.0.0.1 example.host");
  EXPECT_FALSE(manager.getListeners(nullptr));
  EXPECT_EQ(1, log.count("0 failed to parse address 'example.host': "));
  EXPECT_EQ(1, log.count("0 not accepting connections: failed to listen on at least one address."));
  // The failure is kept with its own type, so the caller can still learn the cause after
  // getListeners has returned false.
  EXPECT_THROW(manager.throwLastError(), io::IpAddrParseError);
}

TEST(TcpListenerManager, PortInUseLeavesNothing) {
  LoopbackListener taken;
  CollectingAcceptor acceptor;
  io::FdSelectManager mgr(true);
  try {
    // With a port given, the constructor tries to listen at once and throws a general text. The
    // manager further down gets its port later, so there the failure shows as false from
    // getListeners and throwLastError gives the system error.
    io::TcpListenerManager manager(taken.port, &acceptor);
    FAIL() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("unable to create listening sockets", e.str());
  }
  io::TcpListenerManager manager(0, &acceptor);
  manager.setAddresses("127.0.0.1");
  manager.setPort(taken.port);
  EXPECT_FALSE(manager.getListeners(nullptr));
  try {
    manager.throwLastError();
    FAIL() << "no exception";
  } catch (plat::SystemException& e) {
    EXPECT_EQ(EADDRINUSE, e.error);
  }
}

TEST(TcpListener, ResetPeersDoNotStopTheListener) {
  io::FdSelectManager mgr(true);
  io::TcpListener listener(io::IpInfo::parseNumeric("127.0.0.1", 0));
  int port = listener.localInfo().port();
  EXPECT_EQ(nullptr, listener.waitForConnection(0));

  // Connections reset before they are accepted.
  for (int i = 0; i < 3; i++) {
    zortest::TestSocket gone = zortest::TestSocket::connectLoopback(port);
    // Lingering switched on with a time of 0 makes the close at the end of this pass send a reset
    // instead of a normal end of the connection.
    struct linger hard = {1, 0};
    setsockopt(gone.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  }
  CollectingAcceptor acceptor;
  zortest::LogCapture log("TcpListener");
  // Accepting starts here, when the three connections are already reset but still queued; the live
  // one lines up behind them.
  listener.setAcceptor(&acceptor);
  zortest::TestSocket good = zortest::TestSocket::connectLoopback(port);
  // The byte tells the live connection apart: the loop below looks for an accepted one that has
  // input.
  good.writeAll("x", 1);
  bool gotGood = false;
  for (int i = 0; i < 200 && !gotGood; i++) {
    EXPECT_NO_THROW(mgr.wait(10));
    for (io::Io* io : acceptor.accepted)
      gotGood = gotGood || io->inStream->check(false, 1);
  }
  EXPECT_TRUE(gotGood);
  // Each reset one was closed and logged, and only the live one came through.
  EXPECT_EQ(3, log.count("incoming connection failed"));
  EXPECT_EQ(1u, acceptor.accepted.size());
}

TEST(TcpListener, OutOfDescriptorsPausesThenAccepts) {
  io::FdSelectManager mgr(true);
  io::TcpListener listener(io::IpInfo::parseNumeric("127.0.0.1", 0));
  CollectingAcceptor acceptor;
  listener.setAcceptor(&acceptor);
  // A first connection runs every path once while descriptors are plenty
  // (the sanitizers need one for their first look at a type).
  zortest::TestSocket first = zortest::TestSocket::connectLoopback(listener.localInfo().port());
  runUntil(mgr, [&] { return !acceptor.accepted.empty(); });
  ASSERT_EQ(1u, acceptor.accepted.size());
  // So does the pause's timer calling the listener: once now, as a busy
  // machine may fire it before the descriptors are given back.
  plat::Timer warm(&listener);
  warm.start(0);
  ASSERT_TRUE(runUntil(mgr, [&] { return !warm.isRunning(); }));
  // This connection stays in the kernel's queue while the descriptors are used up, so accepting it
  // is what fails.
  zortest::TestSocket second = zortest::TestSocket::connectLoopback(listener.localInfo().port());
  // Throwing and catching this type once gets whatever the runtime sets up on a first throw done
  // while descriptors are still free.
  try {
    throw plat::SystemException("accept", EMFILE);
  } catch (plat::SystemException& e) {
    EXPECT_EQ(EMFILE, e.error);
  }

  // Use up every descriptor the process may have.
  std::vector<int> filler;
  // dup fails once no descriptor is left. errno is checked right after, to be sure the limit ended
  // the loop and not some other error.
  for (int fd; (fd = dup(0)) >= 0;) filler.push_back(fd);
  ASSERT_EQ(EMFILE, errno);
  for (int i = 0; i < 5; i++) mgr.wait(1);
  // The state is stored first and checked after the descriptors are given back, because reporting
  // a failed check may need one itself.
  bool paused = !listener.isAccepting();
  size_t acceptedMeanwhile = acceptor.accepted.size();
  for (int fd : filler) close(fd);
  EXPECT_TRUE(paused);
  EXPECT_EQ(1u, acceptedMeanwhile);

  // No new connection is made: the listener has to resume by itself and take the queued one.
  runUntil(mgr, [&] { return acceptor.accepted.size() >= 2; });
  EXPECT_EQ(2u, acceptor.accepted.size());
  EXPECT_TRUE(listener.isAccepting());
}
