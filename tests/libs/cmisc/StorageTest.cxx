/*
 * Runs a storage device over a scratch image file against a test server that sends the requests.
 * offer() makes the image and attaches the device, request() sends a message, and next() collects
 * the answers that came since the last call. Reads are answered with data or an error, while a
 * successful write, sync, eject or release sends nothing, so a test often follows one with a read
 * to see its effect. The file itself and the log show the rest.
 */
#include "libs/cmisc/Storage.h"

#include "tests/libs/cmisc/VirtualMediaSession.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using cmisctest::VirtualMediaSession;
using Message = zortest::storage::Message;
using zortest::Bytes;
namespace storage = zortest::storage;

namespace {

  const uint32_t blockSize = 2048;

  // Block b holds bytes b*7+i.
  std::string image(size_t bytes) {
    std::string data(bytes, '\0');
    // 2048 is a multiple of 256, so i alone would give every block the same bytes. The block
    // number times 7 shifts them: blocks 0, 1 and 2 start with 0, 7 and 14, and a block read from
    // the wrong place shows up.
    for (size_t i = 0; i < bytes; i++) data[i] = static_cast<char>((i / blockSize) * 7 + i);
    return data;
  }

  Bytes bytesOf(const std::string& text, size_t offset, size_t length) {
    return Bytes(text.begin() + offset, text.begin() + offset + length);
  }

  struct StorageSession : VirtualMediaSession {
    // An image of ten whole blocks and half a block more, offered.
    void offer(bool readOnly = false) {
      start();
      // 10 * 2048 + 1024 = 21504 bytes, of which only the ten whole blocks are offered below.
      data = image(10 * blockSize + blockSize / 2);
      dir.write("disk.img", data);
      disk = new Storage(ext(), writer(), dir.at("disk.img").c_str(), blockSize, 10, 5, 1,
                         readOnly);
      disk->attach();
      ASSERT_EQ(1u, answers(1).size());
      // The offer is itself the first answer; counting it as seen keeps it out of next().
      seen = 1;
    }
    void request(const Bytes& body) { server.sendStorageRequest(body); }
    // The answers after those seen before, n of them.
    std::vector<Message> next(size_t n) {
      // Asks for a total, not for n more: right after the offer, next(3) asks for 4 and returns
      // the last three. If fewer came than were seen, std::min keeps the start within the vector.
      // Answers beyond n are returned too and count as seen.
      std::vector<Message> all = answers(seen + n);
      std::vector<Message> fresh(all.begin() + std::min(seen, all.size()), all.end());
      seen = all.size();
      return fresh;
    }
    std::string file() { return zortest::ScratchDir::read(dir.at("disk.img")); }

    std::string data;
    Storage* disk = nullptr;  // the extension's
    size_t seen = 0;
  };

  void expectReply(const Message& m, uint16_t tag, uint64_t first, uint32_t count,
                   const Bytes& data) {
    EXPECT_EQ(Message::Kind::ReadReply, m.kind);
    EXPECT_EQ(tag, m.tag);
    EXPECT_EQ(first, m.first);
    EXPECT_EQ(count, m.count);
    EXPECT_EQ(data, m.data);
  }

  void expectError(const Message& m, uint16_t tag, const std::string& text) {
    EXPECT_EQ(Message::Kind::Error, m.kind);
    EXPECT_EQ(tag, m.tag);
    EXPECT_EQ(text, m.text);
  }

}

TEST_F(StorageSession, ReadsComeInChunksOfWholeBlocksAndStopAtTheEndOfTheFile) {
  offer();
  // Ten blocks come as 4, 4 and 2, each reply naming its own first block under the request's tag.
  request(storage::read(1, 7, 0, 10));
  std::vector<Message> replies = next(3);
  ASSERT_EQ(3u, replies.size());
  expectReply(replies[0], 7, 0, 4, bytesOf(data, 0, 4 * blockSize));
  expectReply(replies[1], 7, 4, 4, bytesOf(data, 4 * blockSize, 4 * blockSize));
  expectReply(replies[2], 7, 8, 2, bytesOf(data, 8 * blockSize, 2 * blockSize));

  // A read of nothing sends nothing; the next answer is the next request's.
  request(storage::read(1, 8, 3, 0));
  // Shortened after the offer: the chunk that reaches past the end fails.
  ASSERT_EQ(0, truncate(dir.at("disk.img").c_str(), 9 * blockSize + 100));
  // Blocks 1 to 9 are asked for as 1-4, 5-8 and 9. The file now ends 100 bytes into block 9, so
  // the first two chunks still arrive and only the last one fails.
  request(storage::read(1, 9, 1, 9));
  replies = next(3);
  ASSERT_EQ(3u, replies.size());
  expectReply(replies[0], 9, 1, 4, bytesOf(data, 1 * blockSize, 4 * blockSize));
  expectReply(replies[1], 9, 5, 4, bytesOf(data, 5 * blockSize, 4 * blockSize));
  expectError(replies[2], 9, "short read");
}

TEST_F(StorageSession, WritesReopenReadWriteAndReadsSeeThem) {
  // Created before the offer, so that the counts at the end cover each time the file is opened.
  zortest::LogCapture log("Storage");
  offer();
  request(storage::read(1, 1, 0, 1));
  Bytes written(2 * blockSize, 0xa5);
  request(storage::write(1, 2, 6, 2, written));
  // From block 5 on: one block of the old data, then what was written.
  request(storage::read(1, 3, 5, 3));
  // Two answers for three requests, as the write sends none.
  std::vector<Message> replies = next(2);
  ASSERT_EQ(2u, replies.size());
  Bytes expected = bytesOf(data, 5 * blockSize, blockSize);
  expected.insert(expected.end(), written.begin(), written.end());
  expectReply(replies[1], 3, 5, 3, expected);

  request(storage::sync(1));
  request(storage::write(1, 4, 0, 1, Bytes(blockSize, 0x11)));
  request(storage::read(1, 5, 0, 1));
  replies = next(1);
  ASSERT_EQ(1u, replies.size());
  expectReply(replies[0], 5, 0, 1, Bytes(blockSize, 0x11));
  std::string path = dir.at("disk.img");
  EXPECT_EQ(1, log.count("Opening " + path + " readonly"));
  // The first write reopens the file, and the reads after it use the same opening. After the sync
  // the next write opens it once more, which makes two.
  EXPECT_EQ(2, log.count("Opening " + path + " read/write"));
  EXPECT_EQ(1, log.count("sync(" + path + ") called"));
  // Writes go into the file in place; the half block past the offered ones is still there.
  EXPECT_EQ(data.size(), file().size());
}

TEST_F(StorageSession, ReadOnlyStorageRefusesWritesAndKeepsReading) {
  offer(true);
  request(storage::write(1, 1, 0, 1, Bytes(blockSize, 0xff)));
  // Eject neither answers nor closes the storage for reading, as the next request shows.
  request(storage::eject(1));
  request(storage::read(1, 2, 0, 1));
  std::vector<Message> replies = next(2);
  ASSERT_EQ(2u, replies.size());
  expectError(replies[0], 1, "read-only storage");
  expectReply(replies[1], 2, 0, 1, bytesOf(data, 0, blockSize));
  EXPECT_EQ(data, file());
}

TEST_F(StorageSession, RequestsOutsideTheOfferedBlocksNeverReachTheFile) {
  offer();
  // Block 9 is valid but block 10 is not, and the whole write is refused, not cut short. The file
  // does hold half a block there, but it was never offered.
  request(storage::write(1, 1, 9, 2, Bytes(2 * blockSize, 0x22)));
  request(storage::write(1, 2, 10, 1, Bytes(blockSize, 0x22)));
  // Block 2^63 - 1 would overflow 64 bits as a byte offset, so the range has to be checked in
  // blocks before any multiplication.
  request(storage::read(1, 3, ~uint64_t(0) / 2, 1));
  std::vector<Message> replies = next(3);
  ASSERT_EQ(3u, replies.size());
  for (size_t i = 0; i < 3; i++) expectError(replies[i], static_cast<uint16_t>(i + 1), "out of range");
  EXPECT_EQ(data, file());
}

TEST_F(StorageSession, ReleaseClosesAndForgetsTheId) {
  zortest::LogCapture log("Storage");
  offer();
  // The read makes the device open the file, so that the release has something to close.
  request(storage::read(1, 1, 0, 1));
  request(storage::release(1));
  request(storage::read(1, 2, 0, 1));
  std::vector<Message> replies = next(2);
  ASSERT_EQ(2u, replies.size());
  expectError(replies[1], 2, "unknown storage id 1");
  EXPECT_EQ(1, log.count("Closing " + dir.at("disk.img")));
  EXPECT_EQ(0u, ext()->storageCount());
}

TEST_F(StorageSession, AFileThatCannotBeOpenedEndsTheConnection) {
  offer();
  // The file is opened on the first request, not by the offer, so removing it in between makes
  // that open fail. The failure reaches the user as an alert with the path.
  ASSERT_EQ(0, unlink(dir.at("disk.img").c_str()));
  request(storage::read(1, 1, 0, 1));
  ASSERT_TRUE(pumpUntil([&] { return !alert.messages.empty(); }));
  EXPECT_NE(std::string::npos, alert.messages[0].find("open(" + dir.at("disk.img") + ")"))
    << alert.messages[0];
}
