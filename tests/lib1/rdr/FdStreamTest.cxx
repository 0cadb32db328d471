#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FdInStream.h"
#include "lib1/rdr/FdOutStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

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
