#ifndef TESTS_SUPPORT_TESTSOCKET_H
#define TESTS_SUPPORT_TESTSOCKET_H

#include <cstddef>
#include <cstdint>

namespace zortest {

// A TCP socket, on the loopback interface unless given another address
// (a line's far end), with blocking whole-buffer reads and writes; the
// descriptor is closed on destruction.
class TestSocket {
public:
  TestSocket() = default;
  explicit TestSocket(int fd) : fd_(fd) {}
  ~TestSocket();
  TestSocket(TestSocket&& o) noexcept : fd_(o.fd_), received_(o.received_) { o.fd_ = -1; }
  TestSocket& operator=(TestSocket&& o) noexcept;
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;

  // Listens on 127.0.0.1, or the address given (port 0: any free port);
  // throws std::runtime_error.
  static TestSocket listenLoopback(int port, const char* address = "127.0.0.1");
  // Connects to 127.0.0.1, or the address given; throws std::runtime_error.
  static TestSocket connectLoopback(int port, const char* address = "127.0.0.1");

  int port() const;
  // Waits for a client; an invalid socket when wakeFd became readable first.
  TestSocket accept(int wakeFd);
  // The same, also invalid where accept throws: for a thread that serves
  // clients and ends quietly then.
  TestSocket acceptOrNone(int wakeFd) noexcept;
  // False at the end of the stream or on an error.
  bool readExact(void* buf, size_t n);
  // What has arrived, at most n bytes, waiting for at least one; 0 at the
  // end of the stream or on an error.
  size_t readSome(void* buf, size_t n);
  bool writeAll(const void* buf, size_t n);
  // Bytes the two reads above took so far (the reading thread's).
  uint64_t received() const { return received_; }
  // Ends both directions; a blocked read in another thread returns.
  void shutdown();
  void shutdownWrite();
  // Ends the connection with a reset and no end of stream before it, as a
  // close with SO_LINGER 0 does, once the peer has acknowledged what was
  // written (or after 5 s); the descriptor stays, and a blocked read in
  // another thread returns.
  void reset();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

private:
  int fd_ = -1;
  uint64_t received_ = 0;
};

} // namespace zortest

#endif
