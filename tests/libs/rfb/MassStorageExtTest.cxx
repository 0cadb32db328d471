/*
 * Drives the mass storage extension from the server's side and checks what reaches a storage and
 * what the client sends back. Requests are framed, fed to the client and dispatched by storage id
 * to a RecordingStorage, which notes each call as a line of text; replies and errors are taken
 * from the client's output and parsed. The fixture feeds bytes directly, while the loopback test
 * runs the same exchange against a scripted server. Ids start at 1 for each extension object, so
 * the literal ids in requests depend on the order in which storages are created.
 */
#include "tests/libs/rfb/TestClient.h"

#include "libs/rfb/MassStorageExt.h"
#include "libs/rfb/MsgWriter.h"
#include "tests/support/MassStorage.h"
#include "tests/support/WireReader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rfbtest;
namespace storage = zortest::storage;
using rfbext::MassStorageExt;

namespace {

  // Records every request with the data of writes.
  class RecordingStorage : public MassStorageExt::Storage {
  public:
    // The defaults describe a disk of 32 KB, 64 blocks of 512 bytes. Tests change the public
    // fields afterwards, before the first request or attach that depends on them.
    RecordingStorage(MassStorageExt* ext, rfb::MsgWriter* writer, uint32_t blockSize = 512,
                     uint64_t blockCount = 64)
      : Storage(ext, writer) {
      name = plat::String("disk.img");
      this->blockSize = blockSize;
      this->blockCount = blockCount;
      secondDevice = 1;
    }
    void read(uint16_t tag, uint64_t first, uint32_t count) override {
      add("read " + std::to_string(tag) + " " + std::to_string(first) + " " + std::to_string(count));
    }
    void write(uint16_t tag, uint64_t first, uint32_t count, const uint8_t* data) override {
      add("write " + std::to_string(tag) + " " + std::to_string(first) + " " + std::to_string(count));
      // The length is count blocks of this storage's own block size. Widening count first keeps
      // the product from being worked out in 32 bits where size_t is larger. Successive writes are
      // appended, so pieces that arrive in order rebuild the data.
      written.insert(written.end(), data, data + size_t(count) * blockSize);
    }
    void sync() override { add("sync"); }
    void eject() override { add("eject"); }
    void release() override { add("release"); }
    void add(const std::string& e) { events.push_back(e); }

    std::vector<std::string> events;
    Bytes written;
  };

  Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // The payload is the message number 18, the extension's name and the body, which runs to the end
  // of the frame.
  Bytes request(const Bytes& body) {
    return frame(WireWriter().u16(18).string8("MStorage").bytes(body).take());
  }

  // The bodies of the framed messages the client wrote, all under "MStorageC".
  std::vector<storage::Message> answers(const Bytes& out) {
    std::vector<storage::Message> list;
    for (const Bytes& payload : unframe(out)) {
      zortest::WireReader r(payload);
      EXPECT_EQ(18, r.u16());
      EXPECT_EQ("MStorageC", r.string8());
      list.push_back(storage::parse(r.rest()));
    }
    return list;
  }


  class MassStorage : public ::testing::Test {
  protected:
    void SetUp() override {
      client.conn.enableExtension(&ext, true);
      client.toNormal("RFB 004.001\n");
    }
    // ext is declared after client and so is destroyed before it; it has to be taken off the
    // connection while both still exist.
    void TearDown() override { client.conn.enableExtension(&ext, false); }
    rfb::MsgWriter* writer() { return client.conn.writer(); }

    TestClient client;
    MassStorageExt ext;
  };

  TEST_F(MassStorage, IdsAreNeverReused) {
    // Held by pointer so that it can be destroyed while the second lives on. The third storage
    // then gets 3, not the freed 1, so a late request for the old id cannot reach a new device.
    auto first = std::make_unique<RecordingStorage>(&ext, writer());
    RecordingStorage second(&ext, writer());
    EXPECT_EQ(1u, first->id());
    EXPECT_EQ(2u, second.id());
    first.reset();
    RecordingStorage third(&ext, writer());
    EXPECT_EQ(3u, third.id());
  }

  TEST_F(MassStorage, AttachAndDetachCarryTheDevice) {
    // 358400 blocks of 2048 bytes make 700 MB. Values unlike the defaults show that attach sends
    // the fields as they stand when it is called.
    RecordingStorage cd(&ext, writer(), 2048, 358400);
    cd.deviceType = 5;
    cd.readOnly = 1;
    cd.attach();
    cd.detach();
    auto sent = answers(client.io.takeOutput());
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(storage::Message::Kind::Attach, sent[0].kind);
    EXPECT_EQ(1u, sent[0].id);
    EXPECT_EQ("disk.img", sent[0].name);
    EXPECT_EQ(2048u, sent[0].blockSize);
    EXPECT_EQ(358400u, sent[0].blockCount);
    EXPECT_EQ(5, sent[0].deviceType);
    EXPECT_EQ(1, sent[0].secondDevice);
    EXPECT_EQ(1, sent[0].readOnly);
    EXPECT_EQ(storage::Message::Kind::Detach, sent[1].kind);
    // Detached: the server's requests no longer reach it.
    client.feed(request(storage::sync(1)));
    EXPECT_TRUE(cd.events.empty());
  }

  TEST_F(MassStorage, ReadRequestAndReply) {
    RecordingStorage disk(&ext, writer(), 4, 8);
    // Arriving a byte at a time, the request is interrupted at every possible point, and must
    // still be passed on exactly once.
    client.feedBytewise(request(storage::read(1, 77, 2, 3)));
    EXPECT_EQ(std::vector<std::string>{"read 77 2 3"}, disk.events);
    // Three blocks of 4 bytes each.
    Bytes data(12);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i);
    disk.sendReadReply(77, 2, 3, data.data());
    auto sent = answers(client.io.takeOutput());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(storage::Message::Kind::ReadReply, sent[0].kind);
    EXPECT_EQ(77, sent[0].tag);
    EXPECT_EQ(2u, sent[0].first);
    EXPECT_EQ(3u, sent[0].count);
    EXPECT_EQ(data, sent[0].data);
  }

  TEST_F(MassStorage, WriteInPiecesReachesTheStorageAsWholeBlocks) {
    RecordingStorage disk(&ext, writer());
    Bytes data(8 * 512);
    // i * 7 alone repeats every 256 bytes and would make all blocks alike. Adding the block number
    // makes block 0 start with 0 and block 1 with 1, so swapped blocks are noticed.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7 + i / 512);
    Bytes wire = request(storage::write(1, 5, 10, 8, data));
    // 700 is no multiple of the block size, so pieces end in mid-block and the rest of a block has
    // to be kept until the next feed.
    for (size_t at = 0; at < wire.size(); at += 700)
      client.feed(Bytes(wire.begin() + at, wire.begin() + std::min(at + 700, wire.size())));
    EXPECT_EQ(data, disk.written);
    // Blocks in order, each exactly once, whatever the pieces.
    uint64_t next = 10;
    // Each event must start where the one before it ended. The counts then add up from 10 to 18,
    // the eight blocks sent.
    for (const std::string& e : disk.events) {
      unsigned tag = 0, count = 0;
      unsigned long long first = 0;
      ASSERT_EQ(3, sscanf(e.c_str(), "write %u %llu %u", &tag, &first, &count)) << e;
      EXPECT_EQ(5u, tag);
      EXPECT_EQ(next, first);
      next += count;
    }
    EXPECT_EQ(18u, next);
    // More than one call shows that blocks are handed on as they come in, not gathered until the
    // whole write is there.
    EXPECT_GT(disk.events.size(), 1u);
    // The next message is read normally.
    client.feed(request(storage::sync(1)));
    EXPECT_EQ("sync", disk.events.back());
  }

  TEST_F(MassStorage, RequestsTheStorageCannotServeAreAnsweredWithErrors) {
    // Created first, disk is storage 1 and cd is storage 2.
    RecordingStorage disk(&ext, writer(), 512, 64);
    RecordingStorage cd(&ext, writer(), 2048, 4);
    cd.readOnly = 1;
    Bytes block(512, 0xab);
    // The range rows sit on the edges of the 64 blocks: 60 + 5 and 63 + 2 both end at 65.
    // UINT64_MAX + 2 would wrap round to 1, and 1 + 0xffffffff to 0 in 32 bits, so a plain sum
    // could pass them. The write to cd is within its 4 blocks, which leaves read-only as the sole
    // reason to refuse it.
    struct Case {
      Bytes body;
      uint32_t id;
      uint16_t tag;
      std::string text;
    } cases[] = {
      {storage::read(99, 3, 0, 1), 99, 3, "unknown storage id 99"},
      {storage::write(99, 4, 0, 1, block), 99, 4, "unknown storage id 99"},
      // Unknown ids in sync, eject and release carry the last write's tag.
      {storage::eject(42), 42, 4, "unknown storage id 42"},
      {storage::read(1, 5, 64, 1), 1, 5, "out of range"},
      {storage::read(1, 6, 60, 5), 1, 6, "out of range"},
      {storage::read(1, 7, UINT64_MAX, 2), 1, 7, "out of range"},
      {storage::read(1, 8, 1, 0xffffffff), 1, 8, "out of range"},
      {storage::write(1, 9, 63, 2, Bytes(1024)), 1, 9, "out of range"},
      {storage::write(2, 10, 0, 1, Bytes(2048)), 2, 10, "read-only storage"},
    };
    // All rows share one connection, so their order counts. A refused write must also have its
    // data consumed, or the next row's request would be misread.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + " " + std::to_string(c.tag));
      client.feed(request(c.body));
      auto sent = answers(client.io.takeOutput());
      ASSERT_EQ(1u, sent.size());
      EXPECT_EQ(storage::Message::Kind::Error, sent[0].kind);
      EXPECT_EQ(c.id, sent[0].id);
      EXPECT_EQ(c.tag, sent[0].tag);
      EXPECT_EQ(c.text, sent[0].text);
    }
    EXPECT_TRUE(disk.events.empty());
    EXPECT_TRUE(cd.events.empty());
    // Within range at the very end is served.
    client.feed(request(storage::read(1, 11, 63, 1)));
    EXPECT_EQ(std::vector<std::string>{"read 11 63 1"}, disk.events);
  }

  TEST_F(MassStorage, SyncEjectRelease) {
    RecordingStorage disk(&ext, writer());
    // All three requests arrive in a single feed and must be handled in turn.
    client.feed(join({request(storage::sync(1)), request(storage::eject(1)),
                      request(storage::release(1))}));
    EXPECT_EQ((std::vector<std::string>{"sync", "eject", "release"}), disk.events);
  }

  TEST_F(MassStorage, UnknownMessageTypeEndsTheConnection) {
    try {
      // The body is just the type byte. ADD_FAILURE is reached only if feed returns without
      // throwing.
      client.feed(request({7}));
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("MassStorageExt: unknown msg type 7", e.message);
    }
  }

}

namespace {

  using Kind = zortest::ClientMessage::Kind;

  // Picks the client's storage answers out of everything else it sends, so that the waits below
  // count only those.
  bool isStorageMessage(const zortest::ClientMessage& m) {
    return m.kind == Kind::ExtensionMessage && m.text == storage::kAnswerName;
  }

  // The scripted server offers nothing itself; it asks for blocks as a
  // server does once the client has attached a device.
  TEST(MassStorageLoopback, ServerReadsAndWritesBlocks) {
    zortest::ServerConfig config;
    config.version = "RFB 004.001\n";
    config.extensions = {"MStorageC"};
    config.answer = zortest::UpdateAnswer::Never;
    zortest::ScriptedServer server(config);
    // Declared before client and so destroyed after it, which keeps the extension alive as long as
    // the connection.
    MassStorageExt ext;
    LoopbackClient client(server);
    client.conn.enableExtension(&ext, true);
    ASSERT_TRUE(client.handshake());
    {
      // The inner scope ends the storage's life before that of the client whose writer it uses.
      RecordingStorage disk(&ext, client.conn.writer(), 512, 16);
      disk.attach();
      auto attach = server.waitFor(isStorageMessage);
      ASSERT_TRUE(attach.has_value());
      EXPECT_EQ(storage::Message::Kind::Attach, storage::parse(attach->body).kind);

      Bytes data(8 * 512);
      for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i / 3);
      server.sendStorageRequest(storage::write(1, 2, 4, 8, data), 700);
      // Runs the client until the last of the 4096 bytes has been recorded; comparing earlier
      // could see only part of the write.
      ASSERT_TRUE(client.runUntil([&] { return disk.written.size() == data.size(); }));
      EXPECT_EQ(data, disk.written);

      // The sync after it shows that the client has handled it.
      server.sendStorageRequest(storage::read(99, 3, 0, 1));
      server.sendStorageRequest(storage::sync(1));
      ASSERT_TRUE(client.runUntil([&] { return disk.events.back() == "sync"; }));
      // The attach message is counted too, so the error is the second, at index 1.
      auto error = server.waitForCount(isStorageMessage, 2);
      ASSERT_EQ(2u, error.size());
      storage::Message answer = storage::parse(error[1].body);
      EXPECT_EQ(storage::Message::Kind::Error, answer.kind);
      EXPECT_EQ(99u, answer.id);
      EXPECT_EQ(3, answer.tag);
      EXPECT_EQ("unknown storage id 99", answer.text);

      server.sendStorageRequest(storage::read(1, 4, 4, 2));
      ASSERT_TRUE(client.runUntil([&] { return !disk.events.empty() && disk.events.back() == "read 4 4 2"; }));
      // Recorded data starts at block 4, where the write began, so its first 1024 bytes are the
      // two blocks asked for.
      disk.sendReadReply(4, 4, 2, disk.written.data());
      auto replies = server.waitForCount(isStorageMessage, 3);
      ASSERT_EQ(3u, replies.size());
      storage::Message reply = storage::parse(replies[2].body);
      EXPECT_EQ(storage::Message::Kind::ReadReply, reply.kind);
      EXPECT_EQ(Bytes(data.begin(), data.begin() + 1024), reply.data);
    }
  }

}
