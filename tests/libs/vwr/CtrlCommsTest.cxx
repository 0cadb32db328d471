#include "libs/vwr/CtrlComms.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/NamedPipeListener.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/os/UnixIo.h"
#include "lib1/plat/DString.h"
#include "libs/vwr/CtrlCommsClient.h"
#include "libs/vwr/CtrlCommsClientHelper.h"
#include "libs/vwr/CtrlCommsListener.h"
#include "libs/vwr/CSession.h"
#include "tests/support/InputRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using zortest::InputRecorder;
using zortest::ScratchDir;

namespace {

  typedef InputRecorder::Pointer Ptr;
  typedef InputRecorder::Key Key;

  // Sent to a client on connection. The explicit length fixes the string at four bytes, and a test
  // below changes only the last one to provoke a version mismatch.
  const std::string greetingBytes("\x7e\xdb\x0d\x04", 4);

  // Most significant byte first: 0xff0d becomes 00 00 ff 0d.
  std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
  }

  // One message of the channel in a single, last frame.
  std::string message(const std::string& name, const std::string& fields) {
    // The name travels behind a one-byte length, so "pointer" is 07 and its seven letters. With
    // two coordinates and a mask the payload is 1 + 7 + 9 = 17 bytes.
    std::string payload = static_cast<char>(name.size()) + name + fields;
    // The shift binds tighter than the or: the top bit marks the last frame and the other 15 bits
    // hold the payload length, so 17 bytes give the header 80 11. The payload has to stay below
    // 0x8000 bytes to leave the flag bit alone.
    return std::string{static_cast<char>(0x80 | payload.size() >> 8),
                       static_cast<char>(payload.size() & 0xff)} + payload;
  }

  // Negative coordinates go out in two's complement, -1 as ff ff ff ff.
  std::string pointerMsg(int32_t x, int32_t y, uint8_t mask) {
    return message("pointer", be32(static_cast<uint32_t>(x)) + be32(static_cast<uint32_t>(y)) +
                                  static_cast<char>(mask));
  }

  // The flag is a raw byte, not a bool, so that tests can send values such as 2 and 255.
  std::string keyMsg(uint8_t down, uint32_t keysym) {
    return message("key", std::string(1, static_cast<char>(down)) + be32(keysym));
  }

  // Returns a descriptor the caller has to close, or -1 when nobody listens there.
  int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // Everything the peer writes until it closes.
  std::string readToEnd(int fd) {
    std::string got;
    char buf[256];
    // A read error ends the loop just as end of stream does. The call blocks for as long as the
    // peer keeps its end open.
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }

  // Gives back fewer than n bytes if the peer closes early, so callers can compare the result or
  // count its size.
  std::string readExactly(int fd, size_t n) {
    std::string got(n, '\0');
    size_t have = 0;
    while (have < n) {
      ssize_t r = read(fd, &got[have], n - have);
      if (r <= 0) break;
      have += static_cast<size_t>(r);
    }
    return got.substr(0, have);
  }

  // Waits for the peer, however the listening socket is set.
  int acceptOne(int listenFd) {
    struct pollfd p = {listenFd, POLLIN, 0};
    // The bound turns a peer that never arrives into -1 instead of an endless accept.
    if (poll(&p, 1, 10000) != 1) return -1;
    int fd;
    do {
      fd = accept(listenFd, nullptr, nullptr);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }

  // Expects one write to take everything, which suits the short messages here. A failed assertion
  // returns from this helper only, not from the test calling it.
  void writeAll(int fd, const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
  }

  // The per-user runtime directory under a scratch base.
  class RuntimeDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      // The base has to be set before the path is requested, since the path is built beneath it.
      // Asking for the path does not create the directory, and the client fixture relies on that
      // when it makes the directory itself.
      os::setRuntimeBaseDir(base.path().c_str());
      plat::DString p;
      os::runtimeSocketPath(p, "CtrlComms", nullptr, nullptr, -1, -1);
      path = p.str();
      runtimeDir = path.substr(0, path.rfind('/'));
    }
    // The base directory is set outside the fixture object, so it is cleared here to keep it from
    // reaching later tests.
    void TearDown() override { os::setRuntimeBaseDir(nullptr); }

    ScratchDir base;
    std::string path;
    std::string runtimeDir;
  };

  // The viewer's side in this thread: a listening control channel.
  class CtrlCommsTest : public RuntimeDirTest {
  protected:
    void listen() {
      comms.reset(new vwr::CtrlComms(&target, desktop));
      listener.reset(new vwr::CtrlCommsListener(comms.get()));
      ASSERT_TRUE(listener->isListening());
    }

    // Serves the dispatcher until done holds, within a bound that only a
    // fault reaches.
    bool pumpUntil(const std::function<bool()>& done) {
      return zortest::waitUntil(done, [this] { mgr.wait(10); });
    }

    // Runs send with a client helper on a thread of its own while this
    // thread serves the viewer until the client is done and served holds.
    // The client's error text, empty when there was none.
    std::string clientSends(const std::function<void(vwr::CtrlCommsClientHelper&)>& send,
                            const std::function<bool()>& served) {
      std::atomic<bool> done(false);
      std::string error;
      std::thread client([&] {
        try {
          vwr::CtrlCommsClientHelper helper(path.c_str(), geteuid());
          send(helper);
        } catch (plat::Exception& e) {
          // An exception leaving the thread function would terminate the process, so it is carried
          // back as text.
          error = e.str();
        }
        done = true;
      });
      // Both conditions are needed: the client can finish writing while its last messages are
      // still unread on the viewer's side. A failed expectation must not return early, because
      // destroying an unjoined thread terminates the process.
      EXPECT_TRUE(pumpUntil([&] { return done && served(); }));
      client.join();
      return error;
    }

    // A raw client that has been accepted and has read the greeting.
    int rawClient() {
      // Counted before connecting, so the pump below waits for this very connection even when
      // others are open.
      size_t before = comms->connectionCount();
      int fd = connectTo(path);
      EXPECT_GE(fd, 0);
      EXPECT_TRUE(pumpUntil([&] { return comms->connectionCount() == before + 1; }));
      // This read blocks the thread that also serves the viewer, so it has to follow the pump that
      // accepted the connection.
      EXPECT_EQ(greetingBytes, readExactly(fd, 4));
      return fd;
    }

    // Members are destroyed in reverse order: the listener first, then the channel, and last the
    // recorder and the dispatcher they work with.
    io::FdSelectManager mgr;
    InputRecorder target;
    rfb::Point desktop{1280, 1024};
    std::unique_ptr<vwr::CtrlComms> comms;
    std::unique_ptr<vwr::CtrlCommsListener> listener;
  };

  // The marker for a call that did not throw differs from an empty text, so an exception without a
  // message cannot pass for success.
  template <class Fn> std::string errorOf(Fn fn) {
    try {
      fn();
    } catch (plat::Exception& e) {
      return e.str();
    }
    return "<no exception>";
  }

}

TEST_F(CtrlCommsTest, ListensPrivatelyAndGreetsEveryConnection) {
  zortest::LogCapture log("CtrlCommsListener");
  listen();
  EXPECT_EQ(1, log.count("Listening on " + path));
  EXPECT_EQ(0600, ScratchDir::modeOf(path));
  EXPECT_EQ(0700, ScratchDir::modeOf(runtimeDir));
  int fd = rawClient();
  close(fd);
  EXPECT_TRUE(pumpUntil([&] { return comms->connectionCount() == 0; }));
  // Destroying the listener also takes the socket file away.
  listener.reset();
  EXPECT_NE(0, access(path.c_str(), F_OK));
}

TEST_F(CtrlCommsTest, PointerAndKeyMessagesEnterTheInputChain) {
  listen();
  // With a 1280 by 1024 desktop, -1 becomes 1280 - 1 = 1279 across and 1024 - 1 = 1023 down, while
  // -1280 and -1024 land on 0.
  struct Case {
    int32_t x, y;
    uint8_t mask;
    Ptr expected;
  } pointers[] = {
    {-1, -1, 0, {1279, 1023, 0, false}},  // counted back from the far edges
    {-1280, -1024, 1, {0, 0, 1, false}},
    {5000, 7, 5, {5000, 7, 5, false}},    // positive values pass unclamped
    {0, 0, 255, {0, 0, 255, false}},
  };
  struct KeyCase {
    uint8_t down;
    Key expected;
  } keys[] = {
    {1, {0xff0d, true}},
    {0, {0xff0d, false}},
    {2, {0x61, true}},  // any non-zero flag presses
    {255, {0x1000100, true}},
  };
  int fd = rawClient();
  std::string all;
  for (const Case& c : pointers) all += pointerMsg(c.x, c.y, c.mask);
  for (const KeyCase& k : keys) all += keyMsg(k.down, k.expected.keysym);
  // Byte by byte, so that every message arrives in pieces.
  for (char b : all) {
    writeAll(fd, std::string(1, b));
    // Lets the dispatcher run after each byte without waiting, so that a message can be cut inside
    // its header, name or fields.
    mgr.wait(0);
  }
  // The keys were written last on the same stream, so once all four are in, the pointer events
  // have been handled too.
  ASSERT_TRUE(pumpUntil([&] { return target.keys.size() == 4; }));
  // Fatal on a mismatch, because the loop below indexes the recorded events.
  ASSERT_EQ(4u, target.pointers.size());
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(pointers[i].expected, target.pointers[i]) << i;
    EXPECT_EQ(keys[i].expected, target.keys[i]) << i;
  }
  close(fd);
}

TEST_F(CtrlCommsTest, ConnectionsAreIndependentAndABadOneEndsAlone) {
  listen();
  int a = rawClient();
  int b = rawClient();
  int c = rawClient();
  ASSERT_EQ(3u, comms->connectionCount());

  // One connection ends by closing and the next by a malformed message that carries three of the
  // nine field bytes, so the count falls from three to one.
  close(a);
  // "pointer" with too few fields for its frame.
  writeAll(b, message("pointer", std::string(3, '\0')));
  EXPECT_TRUE(pumpUntil([&] { return comms->connectionCount() == 1; }));
  EXPECT_TRUE(target.pointers.empty());
  EXPECT_EQ("", readToEnd(b));  // closed by the viewer, never answered

  // An unknown name is skipped; the connection goes on.
  writeAll(c, message("quit", "x") + keyMsg(1, 0x20));
  // The key can be read only if the unknown message was skipped in full, including its field byte.
  EXPECT_TRUE(pumpUntil([&] { return target.keys.size() == 1; }));
  EXPECT_EQ(1u, comms->connectionCount());
  close(b);
  close(c);
}

TEST_F(CtrlCommsTest, ReadersAddedLaterReachOpenAndNewConnections) {
  listen();
  struct Counter : io::MsgIpc::Reader {
    int calls = 0;
    bool readMsg(const char*, rdr::InStream* in, io::MsgIpc*) override {
      // Consumes the one field byte that each "extra" message carries.
      in->readU8();
      calls++;
      return true;
    }
  } extra;
  int open = rawClient();
  comms->addReader("extra", &extra);
  int later = rawClient();
  writeAll(open, message("extra", "1"));
  writeAll(later, message("extra", "2"));
  EXPECT_TRUE(pumpUntil([&] { return extra.calls == 2; }));

  // From here on the name is unknown to the open connection. The key sent behind the third message
  // acts as a marker: when it arrives, that message has been passed over.
  comms->removeReaderByName("extra");
  writeAll(open, message("extra", "3") + keyMsg(1, 0x41));
  EXPECT_TRUE(pumpUntil([&] { return target.keys.size() == 1; }));
  EXPECT_EQ(2, extra.calls);
  close(open);
  close(later);
  comms.reset();  // with its connections still open
}

TEST_F(CtrlCommsTest, NotListeningOutsideAPrivateRuntimeDirectory) {
  // Each case puts something at the runtime directory's path that the listener must refuse.
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> prepare;
  } cases[] = {
    {"group and others may enter", [](const std::string& dir) { mkdir(dir.c_str(), 0755); }},
    {"a link to a private directory",
     [&](const std::string& dir) {
       std::string real = base.at("real");
       mkdir(real.c_str(), 0700);
       ASSERT_EQ(0, symlink(real.c_str(), dir.c_str()));
     }},
    {"a plain file", [&](const std::string& dir) { base.write(dir.substr(base.path().size() + 1), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(runtimeDir);
    zortest::LogCapture log("CtrlCommsListener");
    // A channel of its own for each case, since the fixture's listen() asserts success.
    vwr::CtrlComms ownComms(&target, desktop);
    vwr::CtrlCommsListener notListening(&ownComms);
    EXPECT_FALSE(notListening.isListening());
    EXPECT_EQ(1, log.count("Not listening: "));
    EXPECT_NE(0, access(path.c_str(), F_OK));
    // For the link case, looks in the link's target directly, to show that no socket was created
    // through it.
    EXPECT_NE(0, access(base.at("real/zorviewer.CtrlComms." + std::to_string(getpid())).c_str(), F_OK));
    // Works alike on an empty directory, a link and a file, leaving the name free for the next
    // case.
    remove(runtimeDir.c_str());
  }
}

TEST_F(CtrlCommsTest, APathAnotherListenerServesIsLeftAlone) {
  listen();
  zortest::LogCapture log("CtrlCommsListener");
  // Same process, hence the same socket path as the first listener.
  vwr::CtrlComms second(&target, desktop);
  vwr::CtrlCommsListener refused(&second);
  EXPECT_FALSE(refused.isListening());
  EXPECT_EQ(1, log.count("Not listening: name already bound"));
  int fd = rawClient();  // still served by the first
  close(fd);
}

// Needs a second user; the socket's mode already keeps other users out,
// so the connection is made outside the runtime directory.
TEST_F(CtrlCommsTest, AnotherUsersConnectionIsClosedBeforeTheGreeting) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  listen();
  // Search permission lets the other user pass through the base to the open directory.
  ASSERT_EQ(0, chmod(base.path().c_str(), 0711));
  std::string open = base.at("open");
  ASSERT_EQ(0, mkdir(open.c_str(), 0777));
  // The mode given to mkdir is reduced by the umask, so it is set again explicitly.
  ASSERT_EQ(0, chmod(open.c_str(), 0777));
  std::string sock = open + "/s";
  os::UnixListener raw(sock.c_str(), false, false, false);
  ASSERT_EQ(0, chmod(sock.c_str(), 0777));

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after giving up root the process may no longer change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    int fd = connectTo(sock);
    if (fd < 0) _exit(101);
    // The exit status carries the number of greeting bytes received; 100 and 101 stand for
    // failures before the read. _exit keeps the child from running the test program's own cleanup.
    _exit(static_cast<int>(readExactly(fd, 4).size()));
  }
  int accepted = acceptOne(raw.fd);
  ASSERT_GE(accepted, 0);
  zortest::LogCapture log("CtrlCommsListener");
  // Hands the connection straight to the listener, so that the peer's uid is what decides and not
  // the permissions of the socket file.
  listener->ioConnected(new os::UnixIo(sock.c_str(), accepted));
  int status = 0;
  // Nothing is pumped here, so the child's read can end only through what ioConnected already did.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "bytes the other user received";
  EXPECT_EQ(0u, comms->connectionCount());
  EXPECT_EQ(1, log.count("credTransferCheck(): uid mismatch"));
}

TEST_F(CtrlCommsTest, ClientHelperSendsThroughTheViewer) {
  listen();
  std::string error = clientSends(
    [](vwr::CtrlCommsClientHelper& helper) {
      helper.client.sendPointer(-1, -1, 0);
      helper.client.sendPointer(10, 20, 0x104);  // only the mask's low byte goes
      helper.client.sendKey(true, 0xff0d);
      helper.client.sendKey(false, 0xff0d);
      EXPECT_FALSE(helper.failed);
    },
    [&] { return target.keys.size() == 2; });
  EXPECT_EQ("", error);
  EXPECT_EQ((std::vector<Ptr>{{1279, 1023, 0, false}, {10, 20, 4, false}}), target.pointers);
  EXPECT_EQ((std::vector<Key>{{0xff0d, true}, {0xff0d, false}}), target.keys);
  // The helper was destroyed on the client thread, but the viewer notices the closed connection
  // only when the dispatcher runs.
  EXPECT_TRUE(pumpUntil([&] { return comms->connectionCount() == 0; }));
}

TEST_F(CtrlCommsTest, EverySessionTakesControlInputAtTheHeadOfItsChain) {
  vwr::CSession session(nullptr, nullptr, nullptr);
  // The size has to be applied before input arrives, as -1 is resolved against it.
  session.setDesktopSize(nullptr, rfb::Point(1280, 1024));
  session.applyDesktopSize();
  InputRecorder end;  // where the connection would be
  session.filterTail->next = &end;
  // Serves the session's own channel; the fixture's comms and listener stay null in this test.
  vwr::CtrlCommsListener sessionListener(&session.ctrlComms);
  ASSERT_TRUE(sessionListener.isListening());

  std::string error = clientSends(
    [](vwr::CtrlCommsClientHelper& helper) {
      helper.client.sendPointer(-1, -1, 0);
      helper.client.sendPointer(-1, -1, 0);  // the session's duplicate filter drops it
      helper.client.sendKey(true, 0xff0d);
    },
    [&] { return end.keys.size() == 1; });
  EXPECT_EQ("", error);

  // Any non-zero down flag is a press.
  int fd = connectTo(path);
  ASSERT_GE(fd, 0);
  writeAll(fd, keyMsg(2, 0x61));
  EXPECT_TRUE(pumpUntil([&] { return end.keys.size() == 2; }));
  // Two equal pointer events were sent and one is recorded. The key behind them had arrived, so
  // the second was dropped and not merely late.
  EXPECT_EQ((std::vector<Ptr>{{1279, 1023, 0, false}}), end.pointers);
  EXPECT_EQ((std::vector<Key>{{0xff0d, true}, {0x61, true}}), end.keys);
  close(fd);
}

namespace {

  // The client in this thread, with the dispatcher of its own; a stand-in
  // viewer on the control socket path, served by a thread of the test.
  class CtrlCommsClientTest : public RuntimeDirTest {
  protected:
    void SetUp() override {
      // Provides path and runtimeDir, which the steps below need.
      RuntimeDirTest::SetUp();
      ASSERT_EQ(0, mkdir(runtimeDir.c_str(), 0700));
      fake = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      struct sockaddr_un addr = {};
      addr.sun_family = AF_UNIX;
      strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
      ASSERT_EQ(0, bind(fake, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)));
      // Listening starts before any viewer thread exists, so a client can connect even if that
      // thread has not reached accept yet.
      ASSERT_EQ(0, ::listen(fake, 5));
    }
    void TearDown() override {
      close(fake);
      RuntimeDirTest::TearDown();
    }

    // Greets the next client with greeting and keeps what it sends, until
    // it closes or, with hangUp, at once.
    std::thread viewer(const std::string& greeting, std::string& received, bool hangUp) {
      // The greeting is copied into the thread but received is a reference: the caller has to keep
      // it alive and read it only after joining. It stays untouched if no client comes or the
      // greeting cannot be written.
      return std::thread([this, greeting, &received, hangUp] {
        int fd = acceptOne(fake);
        if (fd < 0) return;
        if (write(fd, greeting.data(), greeting.size()) == static_cast<ssize_t>(greeting.size()) &&
            !hangUp)
          received = readToEnd(fd);
        close(fd);
      });
    }

    int fake = -1;
  };

}

TEST_F(CtrlCommsClientTest, RefusesAViewerThatFailsItsChecks) {
  struct Case {
    std::string greeting;
    uid_t expectedUid;
    const char* error;
  } cases[] = {
    {"\x7e\xdb\x0d\x05", geteuid(), "Application version mismatch"},
    {"RFB ", geteuid(), "Application version mismatch"},
    {greetingBytes, geteuid() + 1, "credTransferCheck(): uid mismatch"},
    {"", geteuid(), "Timed out"},  // after five seconds of silence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Has to be replaced by an empty string, which proves that the peer got as far as reading and
    // saw the client close without sending.
    std::string received = "<not run>";
    std::thread peer = viewer(c.greeting, received, false);
    // The failed constructor must close its socket, or the peer would read on and the join below
    // would not return.
    EXPECT_EQ(c.error, errorOf([&] { vwr::CtrlCommsClientHelper helper(path.c_str(), c.expectedUid); }));
    peer.join();
    EXPECT_EQ("", received);  // nothing was sent
  }
  // Nothing is bound at this path. The error has to begin with "connect: ", position 0, and the
  // rest of the text is left open.
  EXPECT_EQ(0u, errorOf([&] { vwr::CtrlCommsClientHelper h(base.at("none").c_str(), geteuid()); })
                  .find("connect: "));
}

TEST_F(CtrlCommsClientTest, RecordsAViewerThatWentAway) {
  std::string unused;
  std::thread peer = viewer(greetingBytes, unused, true);
  vwr::CtrlCommsClientHelper helper(path.c_str(), geteuid());
  // Joining first makes sure the viewer's end is closed before anything is sent.
  peer.join();
  EXPECT_FALSE(helper.failed);
  // The first send after the hang-up both throws and marks the helper as failed; construction
  // alone did not.
  EXPECT_NE("<no exception>", errorOf([&] { helper.client.sendKey(true, 0x61); }));
  EXPECT_TRUE(helper.failed);
  EXPECT_STREQ("Communications failure with Zor Viewer", helper.failureText.get());
  // Later messages are dropped without another error.
  EXPECT_EQ("<no exception>", errorOf([&] { helper.client.sendKey(false, 0x61); }));
}
