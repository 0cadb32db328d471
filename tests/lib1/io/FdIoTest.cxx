#include "lib1/io/FdIo.h"
#include "lib1/io/FdSelectManager.h"
#include "lib1/io/NamedIo.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/Configuration.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"

#include "tests/lib1/io/Loopback.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

  struct Handler : io::IoHandler {
    std::function<void(io::Io*)> onReadable, onWritable;
    int readable = 0, writable = 0, shutdowns = 0;
    void ioReadable(io::Io* io) override {
      readable++;
      if (onReadable) onReadable(io);
    }
    void ioWritable(io::Io* io) override {
      writable++;
      if (onWritable) onWritable(io);
    }
    void ioShutdown(io::Io*) override { shutdowns++; }
  };

  bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

  // Our end of a socket pair as a connection; the peer end stays a plain
  // descriptor the test reads and writes.
  class FdIoTest : public testing::Test {
  protected:
    FdIoTest() : mgr(true) {
      int fds[2];
      io::createSocketPair(fds);
      ourFd = fds[0];
      peer = fds[1];
      conn = new io::FdIo(ourFd, true);
    }
    ~FdIoTest() override {
      if (isOpen(ourFd) && conn) conn->shutdown(false, false);
      mgr.wait(0);
      close(peer);
    }

    void shrinkBuffers() {
      int size = 4096;
      setsockopt(ourFd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
      setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    // Writes until the socket takes no more, so output stays buffered.
    void fillOutput(size_t bytes) {
      std::string data(bytes, 'z');
      for (size_t i = 0; i < bytes; i++) data[i] = static_cast<char>('a' + i % 26);
      sent += data;
      conn->outStream->writeBytes(data.data(), data.size());
      conn->outStream->flush();
    }
    size_t drainPeer(std::string* into, size_t max) {
      char buf[4096];
      ssize_t n = recv(peer, buf, std::min(max, sizeof(buf)), MSG_DONTWAIT);
      if (n <= 0) return 0;
      into->append(buf, static_cast<size_t>(n));
      return static_cast<size_t>(n);
    }

    io::FdSelectManager mgr;
    int ourFd, peer;
    io::FdIo* conn;
    Handler handler;
    std::string sent;
  };

  void setLazyFlush(const char* seconds) {
    plat::Configuration::global()->get("LazyFlushTimeout")->setParam(seconds, 50);
  }
  void resetLazyFlush() {
    plat::Configuration::global()->get("LazyFlushTimeout")->unset(50);
  }

}

TEST_F(FdIoTest, FirstEventsAfterAttaching) {
  // Bytes already read into the stream produce a readable event although
  // the socket itself has nothing more.
  ASSERT_EQ(3, write(peer, "abc", 3));
  EXPECT_EQ('a', conn->inStream->readU8());
  handler.onReadable = [](io::Io* io) {
    EXPECT_EQ('b', io->inStream->readU8());
    EXPECT_EQ('c', io->inStream->readU8());
  };
  conn->setHandler(&handler, true);
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(1, handler.readable);
  EXPECT_EQ(1, handler.writable);
  mgr.wait(0);
  EXPECT_EQ(1, handler.writable);  // once, not on every writable pass

  // Reading an empty stream does not wait: the reader hears BlockException.
  handler.onReadable = [](io::Io* io) { EXPECT_THROW(io->inStream->readU8(), rdr::BlockException); };
  conn->markReadable();
  mgr.wait(-1);
  EXPECT_EQ(2, handler.readable);
  EXPECT_EQ(io::FdIo::Open, conn->getState());
}

TEST_F(FdIoTest, FlushingShutdownDeliversEverythingToASlowReader) {
  shrinkBuffers();
  conn->setHandler(&handler, true);
  mgr.wait(0);
  fillOutput(100 * 1024);
  ASSERT_GT(conn->outStream->bufferedBytes(), 0);
  conn->shutdown(true, true);

  std::string got;
  for (int i = 0; i < 100000 && handler.shutdowns == 0; i++) {
    drainPeer(&got, 1000);  // a slow reader: a little per turn
    mgr.wait(0);
  }
  EXPECT_EQ(1, handler.shutdowns);
  while (drainPeer(&got, 4096) > 0) {}
  EXPECT_EQ(sent, got);
  char c;
  EXPECT_EQ(0, read(peer, &c, 1));  // closed after the last byte
  EXPECT_FALSE(isOpen(ourFd));
  conn = nullptr;
}

TEST_F(FdIoTest, StuckPeerTimesOut) {
  zortest::LogCapture log("FdIo", true);
  setLazyFlush("0");
  shrinkBuffers();
  handler.onReadable = [](io::Io* io) { io->inStream->readU8(); };
  conn->setHandler(&handler, true);
  mgr.wait(0);
  fillOutput(100 * 1024);
  zortest::waitUntil([&] { return handler.shutdowns > 0; }, [&] { mgr.wait(1000); });
  resetLazyFlush();
  EXPECT_TRUE(log.count("30 Read error: Timed out") > 0);
  EXPECT_EQ(1, handler.shutdowns);
  EXPECT_FALSE(isOpen(ourFd));
  conn = nullptr;
}

TEST_F(FdIoTest, FlushingShutdownToAStuckPeerEndsWhenTheFlushTimerFires) {
  setLazyFlush("0");
  shrinkBuffers();
  conn->setHandler(&handler, true);
  mgr.wait(0);
  fillOutput(100 * 1024);
  conn->shutdown(true, false);
  zortest::waitUntil([&] { return !isOpen(ourFd); }, [&] { mgr.wait(1000); });
  resetLazyFlush();
  EXPECT_FALSE(isOpen(ourFd));
  EXPECT_EQ(0, handler.shutdowns);
  conn = nullptr;
}

TEST(FdIoSettings, LazyFlushTimeoutKeepsItsMillisecondsInRange) {
  plat::ConfigParameter* p = plat::Configuration::global()->get("LazyFlushTimeout");
  EXPECT_EQ(300, p->getInt());
  EXPECT_FALSE(p->setParam("2147484", 50));
  EXPECT_FALSE(p->setParam("-1", 50));
  EXPECT_TRUE(p->setParam("2147483", 50));
  EXPECT_EQ(2147483, p->getInt());
  p->unset(50);
}

TEST_F(FdIoTest, ShutdownWithoutFlushOrHandler) {
  conn->setHandler(&handler, true);
  mgr.wait(0);
  conn->shutdown(false, false);
  EXPECT_TRUE(isOpen(ourFd));  // completes in the next pass
  mgr.wait(0);
  EXPECT_FALSE(isOpen(ourFd));
  EXPECT_EQ(0, handler.shutdowns);

  // Never attached: gone at once.
  int fds[2];
  io::createSocketPair(fds);
  close(fds[1]);
  (new io::FdIo(fds[0], true))->shutdown(true, false);
  EXPECT_FALSE(isOpen(fds[0]));
  conn = nullptr;
}

TEST(FdIoDeath, TellingAboutAnImmediateShutdownIsAFatalCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int fds[2];
  io::createSocketPair(fds);
  EXPECT_DEATH((new io::FdIo(fds[0], true))->shutdown(false, true), "tellHandler");
  close(fds[0]);
  close(fds[1]);
}

TEST_F(FdIoTest, PeerClosingEndsTheConnection) {
  zortest::LogCapture log("FdIo", true);
  handler.onReadable = [](io::Io* io) { io->inStream->readU8(); };
  conn->setHandler(&handler, true);
  shutdown(peer, SHUT_WR);
  zortest::waitUntil([&] { return handler.shutdowns > 0; }, [&] { mgr.wait(1000); });
  EXPECT_TRUE(log.count("30 Read error: End of stream") > 0);
  EXPECT_EQ(1, handler.shutdowns);
  conn = nullptr;
}

// A TCP peer that goes while this side writes, whose bytes are then dropped:
// what it sent is still read, and after that a peer that reset the
// connection without ending its stream first is that reset, as the read
// would have found had the write not taken it; a peer that ended its
// stream first (the reset its kernel answers a write with is then a broken
// pipe) is the end of the stream.
TEST(FdIoPeerGone, AResetTheWriteMetEndsTheReadsAsTheResetItself) {
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "end of stream first");
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    int fd = io::IpInfo::parseNumeric("127.0.0.1", listener.port).connectSocket(SOCK_STREAM, true);
    int peer = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    io::FdIo conn(fd, true);
    auto* out = static_cast<rdr::FdOutStream*>(conn.outStream);
    out->setDropWhenPeerGone(true);
    ASSERT_EQ(2, write(peer, "ab", 2));
    if (reset) {
      linger abort{1, 0};
      ASSERT_EQ(0, setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort)));
    }
    close(peer);
    for (int i = 0; i < 5000 && !out->peerGone(); i++) {
      out->writeU8(1);
      out->flush();
      usleep(1000);
    }
    ASSERT_TRUE(out->peerGone());
    char buf[2];
    const uint8_t* got = conn.inStream->readBytes(buf, 2);
    EXPECT_EQ("ab", std::string(reinterpret_cast<const char*>(got), 2));
    if (reset) {
      try {
        conn.inStream->readU8();
        ADD_FAILURE() << "no reset";
      } catch (plat::SystemException& e) {
        EXPECT_EQ(ECONNRESET, e.error);
      }
    } else {
      EXPECT_THROW(conn.inStream->readU8(), rdr::EndOfStream);
    }
  }
}

TEST_F(FdIoTest, HalfCloseWaitsForBufferedOutputAndKeepsReading) {
  shrinkBuffers();
  std::string received;
  handler.onReadable = [&](io::Io* io) {
    while (io->inStream->avail() || received.empty()) received += static_cast<char>(io->inStream->readU8());
  };
  conn->setHandler(&handler, true);
  mgr.wait(0);
  fillOutput(64 * 1024);
  ASSERT_GT(conn->outStream->bufferedBytes(), 0);
  conn->outStream->shutdown();
  EXPECT_EQ(io::FdIo::WriteSideClosing, conn->getState());

  std::string got;
  char c;
  ssize_t last = 1;
  for (int i = 0; i < 100000 && last != 0; i++) {
    drainPeer(&got, 4096);
    mgr.wait(0);
    if (got.size() == sent.size()) last = recv(peer, &c, 1, MSG_DONTWAIT);
  }
  EXPECT_EQ(sent, got);
  EXPECT_EQ(0, last);  // write side shut once drained

  ASSERT_EQ(2, write(peer, "hi", 2));
  zortest::waitUntil([&] { return received.size() >= 2; }, [&] { mgr.wait(1000); });
  EXPECT_EQ("hi", received);
}

TEST_F(FdIoTest, NamesAndWrappers) {
  EXPECT_EQ("<fd" + std::to_string(ourFd) + ">", conn->displayName());

  io::NamedIo* named = new io::NamedIo(conn, &handler, nullptr, nullptr, "name");
  EXPECT_STREQ("name", named->displayName());
  EXPECT_STREQ("", named->peerAddress());
  EXPECT_STREQ("", named->resolvedPeerEndpoint());
  EXPECT_EQ(nullptr, named->asFdIo());
  EXPECT_EQ(conn->inStream, named->inStream);

  // Events reach the wrapper's handler with the wrapper as the connection.
  io::Io* seen = nullptr;
  handler.onWritable = [&](io::Io* io) { seen = io; };
  mgr.wait(0);
  EXPECT_EQ(named, seen);

  // Shutting the wrapper down ends both, telling the wrapper's handler.
  named->shutdown(false, true);
  mgr.wait(0);
  EXPECT_EQ(1, handler.shutdowns);
  EXPECT_FALSE(isOpen(ourFd));
  conn = nullptr;
}

TEST(IoFlags, WrittenInOrderAndReadBack) {
  io::Io::Flags flags{"secureTransport", "incoming"};
  rdr::MemOutStream out;
  io::writeFlags(out, flags);
  const char expected[] = "\x02\x08incoming\x0fsecureTransport";
  ASSERT_EQ(sizeof(expected) - 1, static_cast<size_t>(out.length()));
  EXPECT_EQ(0, memcmp(expected, out.data(), sizeof(expected) - 1));

  rdr::MemInStream in(out.data(), static_cast<size_t>(out.length()));
  io::Io::Flags back;
  io::readFlags(in, back);
  EXPECT_EQ(flags, back);
}
