#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"
#include "lib1/plat/Time.h"
#include "tests/support/TestSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

  // Non-blocking descriptors, as the streams expect: their own mode
  // decides whether a read or write waits.
  struct Pair {
    Pair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds); }
    ~Pair() {
      close(fds[0]);
      if (fds[1] >= 0) close(fds[1]);
    }
    int fds[2];
  };

  struct Recorder : rdr::FdOutStream::Callback {
    int writes = 0, blocked = 0, shutdowns = 0;
    void written(rdr::FdOutStream*, bool wouldBlock) override {
      writes++;
      if (wouldBlock) blocked++;
    }
    void shutdownDone(rdr::FdOutStream*) override { shutdowns++; }
  };

  struct Reads : rdr::FdInStream::ReadObserver {
    struct Read {
      size_t bytes;
      int64_t at;
      bool drained;
    };
    void socketRead(size_t bytes, int64_t at, bool drained) override { reads.push_back({bytes, at, drained}); }
    Arrivals wantArrivals() const override { return wanted; }
    void arrival(int64_t at, size_t bytes) override { firsts.push_back({bytes, at, false}); }
    std::vector<Read> reads;
    Arrivals wanted = NoArrivals;
    std::vector<Read> firsts;
  };

  // A stream on a loopback connection that the kernel stamps, and the
  // connection's other end.
  struct Stamped {
    explicit Stamped(int bufSize = 20000)
      : client(zortest::TestSocket::connectLoopback(listener.port())), server(listener.accept(-1)),
        in(client.fd(), -1, bufSize) {
      in.setReadObserver(&observed);
      // The kernel turns its receive stamps on a moment after the first
      // socket asks, and stamps what came before at the read: wait until
      // it is on.
      for (bool stamped = false; !stamped;) {
        EXPECT_TRUE(server.writeAll("w", 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int64_t reading = plat::monotonicTime();
        in.setCheckpoint();
        EXPECT_TRUE(in.check(true, 1));
        in.skip(1);
        stamped = observed.reads.back().at < reading;
      }
      observed.reads.clear();
    }
    zortest::TestSocket listener = zortest::TestSocket::listenLoopback(0);
    zortest::TestSocket client;
    zortest::TestSocket server;
    Reads observed;
    rdr::FdInStream in;
  };

  // Makes n bytes readable in the stream's window.
  void take(rdr::FdInStream& in, int n) {
    in.setCheckpoint();
    ASSERT_TRUE(in.check(true, n));
    in.skip(static_cast<size_t>(n));
  }

}

// A reader that comes late still learns when the bytes arrived: the
// kernel's receive time of the last of them, not the time of the read.
// A read of all that waited leaves the socket drained, one that fills the
// buffer does not.
TEST(FdInStream, ObserverLearnsWhenBytesArrivedNotWhenTheyWereRead) {
  zortest::TestSocket listener = zortest::TestSocket::listenLoopback(0);
  zortest::TestSocket client = zortest::TestSocket::connectLoopback(listener.port());
  zortest::TestSocket server = listener.accept(-1);
  Reads observed;
  rdr::FdInStream in(client.fd(), -1, 1000);
  in.setReadObserver(&observed);
  // The kernel turns its receive stamps on a moment after the first socket
  // asks, and stamps what came before at the read: wait until it is on.
  for (bool stamped = false; !stamped;) {
    ASSERT_TRUE(server.writeAll("w", 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int64_t reading = plat::monotonicTime();
    take(in, 1);
    stamped = observed.reads.back().at < reading;
  }
  observed.reads.clear();
  EXPECT_TRUE(in.nothingWaiting());

  std::string data(2500, 'x');
  ASSERT_TRUE(server.writeAll(data.data(), 600));
  int64_t written = plat::monotonicTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int64_t late = plat::monotonicTime();
  EXPECT_FALSE(in.nothingWaiting());
  take(in, 600);
  ASSERT_EQ(1u, observed.reads.size());
  EXPECT_EQ(600u, observed.reads[0].bytes);
  EXPECT_TRUE(observed.reads[0].drained);
  EXPECT_LE(observed.reads[0].at, written + plat::ticksPerMs);
  EXPECT_LT(observed.reads[0].at, late);

  ASSERT_TRUE(server.writeAll(data.data(), 2500));
  take(in, 1000);
  take(in, 1000);
  take(in, 500);
  ASSERT_EQ(4u, observed.reads.size());
  EXPECT_EQ(1000u, observed.reads[1].bytes);
  EXPECT_FALSE(observed.reads[1].drained);
  EXPECT_FALSE(observed.reads[2].drained);
  EXPECT_EQ(500u, observed.reads[3].bytes);
  EXPECT_TRUE(observed.reads[3].drained);

  // Without the kernel's times (a pipe) a read is timed when it happens;
  // with no observer nothing is told.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  rdr::FdInStream piped(fds[0], -1, -1, true);
  Reads pipeReads;
  piped.setReadObserver(&pipeReads);
  ASSERT_EQ(3, write(fds[1], "abc", 3));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int64_t readLate = plat::monotonicTime();
  EXPECT_EQ('a', piped.readU8());
  ASSERT_EQ(1u, pipeReads.reads.size());
  EXPECT_LE(readLate, pipeReads.reads[0].at);
  piped.setReadObserver(nullptr);
  ASSERT_EQ(1, write(fds[1], "d", 1));
  EXPECT_EQ('b', piped.readU8());
  EXPECT_EQ('c', piped.readU8());
  EXPECT_EQ('d', piped.readU8());
  EXPECT_EQ(1u, pipeReads.reads.size());
  close(fds[1]);
}

// Asked for, a read first learns when the first segment waiting arrived
// and how many bytes came with it: every later byte arrived after then,
// however late the read. A header read as it came is its own first
// segment. Found behind it, the pixels may have been joined to it by the
// kernel, which then stamps both with their later arrival; either way no
// byte after the first run came before its stamp.
TEST(FdInStream, FirstArrivalIsTheFirstWaitingSegment) {
  Stamped s;
  std::string data(5000, 'x');
  s.observed.wanted = Reads::FirstArrival;
  ASSERT_TRUE(s.server.writeAll(data.data(), 16));
  int64_t header = plat::monotonicTime();
  take(s.in, 16);
  ASSERT_EQ(1u, s.observed.firsts.size());
  EXPECT_EQ(16u, s.observed.firsts[0].bytes);
  EXPECT_LE(s.observed.firsts[0].at, header + plat::ticksPerMs);
  EXPECT_LE(s.observed.firsts[0].at, s.observed.reads.back().at + plat::ticksPerMs / 100);

  for (int i = 0; i < 5; i++) {
    s.observed.firsts.clear();
    ASSERT_TRUE(s.server.writeAll(data.data(), 16));
    ASSERT_TRUE(s.server.writeAll(data.data(), 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    take(s.in, 5016);
    ASSERT_EQ(1u, s.observed.firsts.size());
    size_t first = s.observed.firsts[0].bytes;
    EXPECT_TRUE(first == 16 || first == 5016) << first;
    EXPECT_LE(s.observed.firsts[0].at, s.observed.reads.back().at + plat::ticksPerMs / 100);
  }

  // Not asked: no peek.
  s.observed.wanted = Reads::NoArrivals;
  s.observed.firsts.clear();
  ASSERT_TRUE(s.server.writeAll(data.data(), 100));
  take(s.in, 100);
  EXPECT_TRUE(s.observed.firsts.empty());
}

// Asked for every arrival, a read late after pieces written apart learns
// where each segment it takes ends and when it came, in order; the last
// ends with the read. A read that takes less than waits tells nothing of
// the segment it ends in.
TEST(FdInStream, EveryArrivalOfTheSegmentsAReadTakes) {
  Stamped s;
  s.observed.wanted = Reads::EveryArrival;
  std::string data(3000, 'x');
  std::vector<int64_t> written;
  for (size_t n : {100, 3000, 2000}) {
    ASSERT_TRUE(s.server.writeAll(data.data(), n));
    written.push_back(plat::monotonicTime());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  take(s.in, 5100);
  const std::vector<Reads::Read>& told = s.observed.firsts;
  ASSERT_LE(1u, told.size());
  EXPECT_EQ(5100u, told.back().bytes);
  // The kernel may join pieces that wait: each end is a piece's end, and
  // came before the next piece was written.
  const size_t ends[] = {100, 3100, 5100};
  for (size_t i = 0; i < told.size(); i++) {
    auto at = std::find(std::begin(ends), std::end(ends), told[i].bytes);
    ASSERT_NE(std::end(ends), at) << told[i].bytes;
    size_t piece = static_cast<size_t>(at - std::begin(ends));
    if (piece + 1 < written.size()) EXPECT_LT(told[i].at, written[piece + 1]);
    if (i > 0) {
      EXPECT_LT(told[i - 1].bytes, told[i].bytes);
      EXPECT_LE(told[i - 1].at, told[i].at);
    }
  }

  Stamped small(4000);
  small.observed.wanted = Reads::EveryArrival;
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(small.server.writeAll(data.data(), 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  take(small.in, 3000);
  for (const Reads::Read& r : small.observed.firsts) EXPECT_GE(3000u, r.bytes);
}

TEST(FdInStream, BlockingNonBlockingAndTimedOutReads) {
  Pair p;
  rdr::FdInStream in(p.fds[0], 20);
  ASSERT_EQ(2, write(p.fds[1], "ab", 2));
  EXPECT_EQ('a', in.readU8());
  EXPECT_EQ('b', in.readU8());
  in.setCheckpoint();
  EXPECT_THROW(in.readU8(), plat::TimedOut);  // waited 20 ms for nothing

  in.setNonBlocking(true);
  EXPECT_THROW(in.readU8(), rdr::BlockException);

  ASSERT_EQ(1, write(p.fds[1], "c", 1));
  in.markTimedOut();
  EXPECT_THROW(in.readU8(), plat::TimedOut);  // the mark wins over data
}

TEST(FdInStream, EndOfStreamAndDescriptorsSelectCannotWatch) {
  Pair p;
  close(p.fds[1]);
  p.fds[1] = -1;
  rdr::FdInStream in(p.fds[0]);
  EXPECT_THROW(in.readU8(), rdr::EndOfStream);

  Pair q;
  int high = fcntl(q.fds[0], F_DUPFD_CLOEXEC, 1500);
  if (high < 0) GTEST_SKIP() << "no descriptor above 1023 here";
  rdr::FdInStream highIn(high, -1, -1, true);
  try {
    highIn.readU8();
    FAIL();
  } catch (plat::SystemException& e) {
    EXPECT_EQ(EMFILE, e.error);
    EXPECT_EQ(0, strncmp(e.str(), "select: ", 8)) << e.str();
  }
}

TEST(FdOutStream, ReportsEveryWriteAndHalfClosesOnceDrained) {
  Pair p;
  int size = 4096;
  setsockopt(p.fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  Recorder rec;
  rdr::FdOutStream out(p.fds[0]);
  out.setCallback(&rec);
  out.setNonBlocking(true);
  std::string data(64 * 1024, 'x');
  out.writeBytes(data.data(), data.size());
  out.flush();
  EXPECT_GT(rec.blocked, 0);
  ASSERT_GT(out.bufferedBytes(), 0);

  // With bytes buffered the socket stays open for writing.
  EXPECT_TRUE(out.shutdown());
  EXPECT_EQ(1, rec.shutdowns);
  EXPECT_EQ(-1, send(p.fds[0], "y", 1, MSG_DONTWAIT));
  EXPECT_EQ(EAGAIN, errno);  // full, not shut

  std::string got;
  char buf[8192];
  while (out.bufferedBytes() > 0) {
    ssize_t n = read(p.fds[1], buf, sizeof(buf));
    ASSERT_GT(n, 0);  // the buffered bytes are there to read
    got.append(buf, static_cast<size_t>(n));
    out.flush();
  }
  EXPECT_TRUE(out.shutdown());
  for (;;) {
    ssize_t n = read(p.fds[1], buf, sizeof(buf));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(data, got);
}

// A peer that has gone: with the drop asked for, the write that finds it
// gone and every later one take their bytes and throw nothing, so that the
// reading side decides how the connection ended. Without it, and on a pipe,
// whose reader may go while its writer stays, the write throws.
TEST(FdOutStream, APeerGoneDropsTheOutputOnlyWhenAskedAndOnlyOnASocket) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGPIPE, &ignore, &old));
  {
    Pair p;
    close(p.fds[1]);
    p.fds[1] = -1;
    rdr::FdOutStream out(p.fds[0]);
    out.writeU8(1);
    try {
      out.flush();
      ADD_FAILURE() << "no exception";
    } catch (plat::SystemException& e) {
      EXPECT_EQ(EPIPE, e.error);
    }
    EXPECT_FALSE(out.peerGone());
  }
  {
    Pair p;
    close(p.fds[1]);
    p.fds[1] = -1;
    Recorder rec;
    rdr::FdOutStream out(p.fds[0]);
    out.setCallback(&rec);
    out.setDropWhenPeerGone(true);
    out.writeU8(1);
    EXPECT_NO_THROW(out.flush());
    EXPECT_TRUE(out.peerGone());
    EXPECT_EQ(0, out.bufferedBytes());
    std::string data(64 * 1024, 'x');
    out.writeBytes(data.data(), data.size());
    EXPECT_NO_THROW(out.flush());
    EXPECT_EQ(0, out.bufferedBytes());
    EXPECT_EQ(0, rec.blocked);
    // Nothing is left to tell it either.
    EXPECT_TRUE(out.shutdown());
    EXPECT_EQ(1, rec.shutdowns);
  }
  {
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC | O_NONBLOCK));
    close(fds[0]);
    {
      rdr::FdOutStream out(fds[1]);
      out.setDropWhenPeerGone(true);
      out.writeU8(1);
      EXPECT_THROW(out.flush(), plat::SystemException);
      EXPECT_FALSE(out.peerGone());
    }
    close(fds[1]);
  }
  sigaction(SIGPIPE, &old, nullptr);
}
