/*
 * Tests a message channel over a socket pair, whose far end is read and written as raw bytes.
 * Bytes written there are parsed during a pass of the dispatcher, and the channel calls the reader
 * registered under the message's name; in the other direction a test starts a message, fills in
 * the fields and compares what arrives at the far end. A message consists of one or more frames
 * with a two-byte header each, and its payload begins with the length and text of its name. One
 * test does without passes and reads synchronously.
 */
#include "lib1/io/FdIo.h"
#include "lib1/io/FdSelectManager.h"
#include "lib1/io/MsgIpc.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/rdr/Exception.h"

#include "tests/support/LogCapture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

  // The "IpResolve" message for host "abc", port 5900 and family 0.
  const unsigned char ipResolve[] = {
    0x80, 0x16, 0x09, 'I', 'p', 'R', 'e', 's', 'o', 'l', 'v', 'e', 0x03, 'a', 'b', 'c',
    0x00, 0x00, 0x17, 0x0C, 0x00, 0x00, 0x00, 0x00,
  };

  // Packs a message into a single frame. The top bit of the header marks the last frame and the
  // other 15 bits hold the payload length, high byte first. IpResolve with host abc has 1 + 9 + 4
  // + 8 = 22 bytes of payload, so its header is 80 16.
  std::string frame(const std::string& name, const std::string& fields) {
    std::string payload = static_cast<char>(name.size()) + name + fields;
    std::string out;
    out += static_cast<char>(0x80 | payload.size() >> 8);
    out += static_cast<char>(payload.size() & 0xff);
    return out + payload;
  }

  struct Resolve {
    std::string host;
    uint32_t port, family;
  };

  // Reads host, port and family; with hostOnly set only the host.
  struct ResolveReader : io::MsgIpc::Reader {
    std::vector<Resolve> got;
    // Counts attempts, including those that stop because fields have not arrived yet.
    int calls = 0;
    bool hostOnly = false;
    bool readMsg(const char* name, rdr::InStream* in, io::MsgIpc*) override {
      calls++;
      EXPECT_STREQ("IpResolve", name);
      // The string belongs to the reader; the smart pointer frees it even if a later read leaves
      // the method early.
      std::unique_ptr<char[]> host(in->readString8());
      Resolve r{host.get(), 0, 0};
      if (!hostOnly) {
        r.port = in->readU32();
        r.family = in->readU32();
      }
      // Stored after the last field was read. An attempt cut short is repeated from the start, so
      // storing earlier would record a message twice.
      got.push_back(r);
      return true;
    }
  };

  struct Owner : io::MsgIpc::Callback {
    int closed = 0;
    void msgIpcClosed(io::MsgIpc*) override { closed++; }
  };

  class MsgIpcTest : public testing::Test {
  protected:
    MsgIpcTest() : mgr(true), channel(&owner, "Test") {
      int fds[2];
      io::createSocketPair(fds);
      peer = fds[1];
      // The channel's side takes over fds[0], while fds[1] stays with the fixture, which closes
      // it.
      channel.ioConnected(new io::FdIo(fds[0], true));
      channel.addReader("IpResolve", &reader);
      mgr.wait(0);
    }
    ~MsgIpcTest() override {
      channel.reset(false);
      close(peer);
    }
    void send(const std::string& bytes) {
      // The whole text must go out in one write, since the tests rely on which bytes arrive
      // together.
      ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(peer, bytes.data(), bytes.size()));
      mgr.wait(0);
    }
    // Blocks until n bytes are there or the stream ends, in which case the result is shorter.
    // Asking for more than was sent would hang while the channel is open.
    std::string receive(size_t n) {
      std::string got(n, '\0');
      size_t have = 0;
      while (have < n) {
        ssize_t r = read(peer, &got[have], n - have);
        if (r <= 0) break;
        have += static_cast<size_t>(r);
      }
      return got.substr(0, have);
    }

    // Declared first, so it exists before the channel and is destroyed after it.
    io::FdSelectManager mgr;
    Owner owner;
    ResolveReader reader;
    io::MsgIpc channel;
    int peer;
  };

  // The length is given explicitly because the message contains zero bytes.
  const std::string ipResolveBytes(reinterpret_cast<const char*>(ipResolve), sizeof(ipResolve));

}

TEST_F(MsgIpcTest, ExampleMessageBothWays) {
  rdr::FramedOutStream* os = channel.startMessage("IpResolve");
  os->writeString8("abc");
  os->writeU32(5900);
  os->writeU32(0);
  os->endMsg(true);
  // No pass of the dispatcher runs before this, so endMsg(true) must have sent the bytes itself.
  EXPECT_EQ(ipResolveBytes, receive(sizeof(ipResolve)));

  send(ipResolveBytes);
  ASSERT_EQ(1u, reader.got.size());
  EXPECT_EQ("abc", reader.got[0].host);
  EXPECT_EQ(5900u, reader.got[0].port);
  EXPECT_EQ(0u, reader.got[0].family);
}

TEST_F(MsgIpcTest, UnknownNameIsLoggedAndSkippedAndBothMessagesOfOneReadAreHandled) {
  zortest::LogCapture log("Ipc", true);
  // The name differs by one letter at its end, so a prefix is not enough to match. All 40 field
  // bytes must be skipped, or the next header would be looked for in the wrong place.
  send(frame("IpResolveX", std::string(40, 'q')) + ipResolveBytes);
  EXPECT_EQ(1, log.count("30 Test: Bad msg name 'IpResolveX'"));
  ASSERT_EQ(1u, reader.got.size());
  EXPECT_EQ(5900u, reader.got[0].port);
  EXPECT_EQ(0, owner.closed);
}

TEST_F(MsgIpcTest, MessageArrivingInPiecesIsReadAgainFromItsCheckpoint) {
  for (size_t i = 0; i < ipResolveBytes.size(); i++) send(ipResolveBytes.substr(i, 1));
  ASSERT_EQ(1u, reader.got.size());
  EXPECT_GT(reader.calls, 1);  // fields arrived after the name
  EXPECT_EQ("abc", reader.got[0].host);
  EXPECT_EQ(5900u, reader.got[0].port);

  // A message of several frames.
  std::string host(200, 'h');
  // 17 0d is 5901, high byte first. The length of 8 keeps the zero bytes in the string.
  std::string fields = static_cast<char>(host.size()) + host + std::string("\0\0\x17\x0d\0\0\0\x02", 8);
  std::string payload = static_cast<char>(9) + std::string("IpResolve") + fields;
  // The payload has 219 bytes. The first frame carries 10 of them, the name and its length,
  // without the last-frame bit; the second has the other 209 and sets it.
  std::string bytes = std::string("\x00\x0a", 2) + payload.substr(0, 10) +
                      static_cast<char>(0x80) + static_cast<char>(payload.size() - 10) +
                      payload.substr(10);
  // Cuts inside the name, five bytes into the first frame's payload.
  send(bytes.substr(0, 7));
  send(bytes.substr(7));
  ASSERT_EQ(2u, reader.got.size());
  EXPECT_EQ(host, reader.got[1].host);
  EXPECT_EQ(5901u, reader.got[1].port);
  EXPECT_EQ(2u, reader.got[1].family);
}

TEST_F(MsgIpcTest, WhatAReaderLeavesIsSkipped) {
  reader.hostOnly = true;
  // Each time the port and family, eight bytes, are left unread. The second message is found only
  // if the channel skips them.
  send(ipResolveBytes + ipResolveBytes);
  ASSERT_EQ(2u, reader.got.size());
  EXPECT_EQ("abc", reader.got[1].host);
}

TEST_F(MsgIpcTest, RemovingTheReaderOfAHalfArrivedMessageSkipsTheRest) {
  // 18 bytes reach two bytes into the port, so the reader is called but cannot finish.
  send(ipResolveBytes.substr(0, 18));
  EXPECT_EQ(1, reader.calls);
  EXPECT_TRUE(reader.got.empty());
  channel.removeReader(&reader);
  EXPECT_EQ(nullptr, reader.channel);
  // These bytes still belong to the message of the removed reader. They must be consumed without a
  // call so that the next message starts at a header.
  send(ipResolveBytes.substr(18));
  EXPECT_EQ(1, reader.calls);

  ResolveReader next;
  channel.addReader("IpResolve", &next);
  send(ipResolveBytes);
  EXPECT_EQ(1u, next.got.size());
}

TEST_F(MsgIpcTest, PeerClosingTellsTheOwnerOnceAndLaterMessagesAreDiscarded) {
  zortest::LogCapture log("Ipc", true);
  // Closes just the sending direction, so the far end can still check what the channel writes.
  shutdown(peer, SHUT_WR);
  zortest::waitUntil([&] { return owner.closed > 0; }, [&] { mgr.wait(1000); });
  EXPECT_EQ(1, owner.closed);
  EXPECT_TRUE(log.count("100 Test: End of stream") > 0);
  EXPECT_EQ(&channel, reader.channel);  // readers stay registered

  // A closed channel still hands out a stream, so callers need no check before they write a
  // message.
  rdr::FramedOutStream* os = channel.startMessage("IpResolve");
  os->writeString8("abc");
  os->endMsg(true);
  EXPECT_TRUE(log.count("100 Test: Discarding message 'IpResolve'") > 0);
  mgr.wait(0);
  EXPECT_EQ(1, owner.closed);
  char c;
  EXPECT_EQ(0, read(peer, &c, 1));  // nothing written, and our end is closed
}

TEST_F(MsgIpcTest, NamesAreCutTo255Bytes) {
  struct Case { size_t length; size_t sent; };
  // The length of a name is stored in one byte, so 255 is the limit. The reply has two header
  // bytes and the length byte in front of the name, hence the 3.
  for (const Case& c : {Case{255, 255}, Case{300, 255}}) {
    std::string name(c.length, 'n');
    channel.startMessage(name.c_str())->endMsg(true);
    std::string got = receive(3 + c.sent);
    ASSERT_EQ(3 + c.sent, got.size());
    EXPECT_EQ(static_cast<char>(c.sent), got[2]);
    EXPECT_EQ(name.substr(0, c.sent), got.substr(3));
  }
}

TEST_F(MsgIpcTest, SynchronousReadOnlyBetweenMessages) {
  // Ends right after the host, with port and family missing, so the channel is in the middle of a
  // message.
  send(ipResolveBytes.substr(0, 16));
  try {
    channel.readMessage("IpResolve");
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_STREQ("MsgIpc::readMessage: not in state startMsg", e.str());
  }
  // The refused call must not disturb the half-read message, which is now completed as usual.
  send(ipResolveBytes.substr(16));
  ASSERT_EQ(1u, reader.got.size());
}

TEST(MsgIpc, BlockingChannelReadsOneMessageAndChecksItsName) {
  io::FdSelectManager mgr(true);
  int fds[2];
  io::createSocketPair(fds);
  io::MsgIpc channel(nullptr, "Sync", true);
  ResolveReader reader;
  channel.addReader("IpResolve", &reader);
  channel.ioConnected(new io::FdIo(fds[0], true, false, -1, -1, false));
  std::string two = ipResolveBytes + frame("Other", "xyz");
  // Both messages are written before the first read, because a blocking read could not wait for
  // bytes from its own thread.
  ASSERT_EQ(static_cast<ssize_t>(two.size()), write(fds[1], two.data(), two.size()));
  channel.readMessage("IpResolve");
  EXPECT_EQ(1u, reader.got.size());
  zortest::LogCapture log("Ipc", true);
  // The next message is a different one, which must end in an exception instead of waiting for the
  // expected name.
  EXPECT_THROW(channel.readMessage("IpResolve"), plat::Exception);
  EXPECT_TRUE(log.count("30 Sync: MsgIpc: expected message IpResolve, got Other") > 0);
  // The channel is back between messages.
  ASSERT_EQ(static_cast<ssize_t>(ipResolveBytes.size()),
            write(fds[1], ipResolveBytes.data(), ipResolveBytes.size()));
  channel.readMessage("IpResolve");
  EXPECT_EQ(2u, reader.got.size());
  close(fds[1]);
}

TEST(MsgIpc, ReadersAndChannelsMayGoInEitherOrder) {
  struct Counting : ResolveReader {
    int removed = 0;
    void readerRemoved(io::MsgIpc* ipc) override {
      removed++;
      ResolveReader::readerRemoved(ipc);
    }
  };
  // These outlive the channel, so it must detach them as it goes.
  Counting both, early;
  {
    io::MsgIpc channel(nullptr, "Order");
    channel.addReader("IpResolve", &both);
    channel.addReader("IpResolveResult", &both);
    channel.addReader("Early", &early);
    // Removal by name clears the reader's channel but does not call readerRemoved, as the count of
    // 0 below shows.
    channel.removeReaderByName("Early");
    {
      // Here the reader goes first and must take itself off the channel's list, or the channel
      // would later use a destroyed object.
      ResolveReader gone;
      channel.addReader("Gone", &gone);
    }
    // Replaced by a reader of its own name: the first one is free again.
    Counting replaced;
    channel.addReader("Twice", &replaced);
    channel.addReader("Twice", &both);
    EXPECT_EQ(nullptr, replaced.channel);
  }
  // Registered under three names in the end, yet told once.
  EXPECT_EQ(1, both.removed);
  EXPECT_EQ(0, early.removed);
  EXPECT_EQ(nullptr, both.channel);
  EXPECT_EQ(nullptr, early.channel);  // its destructor must not reach the channel
}
