/*
 * Drives a stream that takes records off an underlying stream and releases their payload once the
 * tag has been accepted. A record on the wire is a 2-byte length, the payload and a 4-byte tag;
 * testRecords builds such bytes, the tests put them under the reader at once or in pieces, and
 * drain collects what becomes readable. The cases cover partial arrival, positions, bad and
 * deferred tags, saved state and small buffers. The parameter picks in-place or staged work, and
 * both have to give the same results.
 */
#include "lib1/rdr/CircularInStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>

#include <string>

using cryptotest::Bytes;
using cryptotest::TestInStream;
using cryptotest::drain;
using cryptotest::errorFrom;
using cryptotest::pattern;
using cryptotest::testRecords;

namespace {

Bytes join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Feeds count records of size payload bytes; answers their joined payload.
Bytes feedRecords(rdr::CircularInStream& under, int count, size_t size) {
  std::vector<Bytes> payloads;
  for (int i = 0; i < count; i++) payloads.push_back(pattern(size, i));
  Bytes wire = testRecords(payloads);
  under.write(wire.data(), wire.size());
  return join(payloads);
}

class Recorder : public crypto::TaggedInStream::Callback {
public:
  void recordDone(crypto::TaggedInStream*) override { calls++; }
  int calls = 0;
};

}

// Each case runs in place and with a staging buffer.
class TaggedInStreamTest : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, TaggedInStreamTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "InPlace" : "Staging");
                         });

TEST_P(TaggedInStreamTest, AByteAtATimeReleasesTheRecordAfterItsLastTagByte) {
  std::vector<Bytes> payloads = {pattern(300), {}, pattern(5, 1)};
  Bytes wire = testRecords(payloads);
  rdr::CircularInStream under(1 << 16);
  TestInStream in(&under, GetParam(), 512);
  Bytes got;
  // 306 bytes: up to byte 305 nothing may be readable, and byte 306, the last of the tag, releases
  // the whole payload in one go.
  size_t firstEnd = 2 + 300 + 4;
  for (size_t i = 0; i < wire.size(); i++) {
    under.write(&wire[i], 1);
    Bytes now = drain(in);
    got.insert(got.end(), now.begin(), now.end());
    if (i + 1 < firstEnd) {
      ASSERT_TRUE(got.empty()) << "released early at byte " << i;
    } else if (i + 1 == firstEnd) {
      EXPECT_EQ(payloads[0], got);
    }
  }
  EXPECT_EQ(join(payloads), got);
  EXPECT_EQ(3, in.recordsStarted);
  // The position counts payload alone, 300 + 0 + 5, without lengths and tags.
  EXPECT_EQ(305, in.pos());

  // An empty record alone makes nothing readable.
  Bytes empty = testRecords({{}});
  rdr::MemInStream emptyIn(empty.data(), empty.size());
  TestInStream emptyStream(&emptyIn, GetParam());
  // The empty record is taken in but yields no byte, so the check goes on and meets the end of the
  // memory stream.
  EXPECT_EQ("End of stream", errorFrom([&] { emptyStream.check(false, 1); }));
  EXPECT_EQ(0u, emptyStream.avail());
  EXPECT_EQ(1, emptyStream.recordsStarted);
  EXPECT_TRUE(emptyIn.atEnd());
}

TEST_P(TaggedInStreamTest, PositionCountsAcrossDiscardedBytes) {
  rdr::CircularInStream under(1 << 16);
  Bytes expected = feedRecords(under, 20, 90);
  TestInStream in(&under, GetParam(), 256);
  for (size_t i = 0; i < expected.size(); i += 6) {
    ASSERT_EQ(static_cast<int>(i), in.pos());
    uint8_t item[6];
    const uint8_t* p = in.readBytes(item, 6);
    ASSERT_EQ(0, memcmp(p, expected.data() + i, 6)) << "at " << i;
    in.setCheckpoint();
  }
  EXPECT_EQ(1800, in.pos());
}

TEST_P(TaggedInStreamTest, ABadTagReleasesNothing) {
  Bytes wire = testRecords({pattern(40)});
  // Byte 10 is payload byte 8, behind the 2-byte length, so the tag no longer matches.
  wire[10] ^= 0x01;
  rdr::MemInStream under(wire.data(), wire.size());
  TestInStream in(&under, GetParam());
  EXPECT_EQ("test tag failure", errorFrom([&] { drain(in); }));
  EXPECT_EQ(0u, in.avail());
}

TEST_P(TaggedInStreamTest, ADeferredTagSuspendsUntilTheRecordIsCompleted) {
  Bytes wire = testRecords({pattern(10), pattern(20, 1), pattern(30, 2)});
  rdr::MemInStream under(wire.data(), wire.size());
  TestInStream in(&under, GetParam());
  Recorder recorder;
  in.setCallback(&recorder);
  in.deferTags = true;

  EXPECT_FALSE(in.check(false, 1));
  // Asking again while the tag is pending must neither start the record anew nor go on to the
  // next, hence still one start.
  EXPECT_FALSE(in.check(false, 1));
  EXPECT_EQ(1, in.recordsStarted);
  in.completeRecord();
  EXPECT_EQ(1, recorder.calls);
  EXPECT_EQ(pattern(10), drain(in));

  // Draining the first record already started the second, which now waits for its tag in turn.
  EXPECT_EQ(2, in.recordsStarted);
  in.completeRecord("peer refused the record");
  EXPECT_EQ(2, recorder.calls);
  // The error has to stay: a second read fails with the same text, and the third record is not
  // started.
  for (int i = 0; i < 2; i++) EXPECT_EQ("peer refused the record", errorFrom([&] { drain(in); }));
  EXPECT_EQ(2, in.recordsStarted);
}

TEST_P(TaggedInStreamTest, SavedMidRecordContinuesIdentically) {
  std::vector<Bytes> payloads = {pattern(100), pattern(150, 1), pattern(80, 2)};
  Bytes wire = testRecords(payloads);
  // 178 bytes: the first record whole (106), then the length and 70 of the 150 payload bytes of
  // the second.
  const size_t split = 2 + 100 + 4 + 2 + 70;
  rdr::CircularInStream underA(1 << 16);
  underA.write(wire.data(), split);
  TestInStream a(&underA, GetParam(), 400);
  uint8_t item[30];
  a.readBytes(item, 30);
  a.setCheckpoint();
  a.readBytes(item, 5);
  // 35 of the first 100 bytes are read, leaving 65, so 100 cannot be had yet. The check also has
  // to draw the partial second record out of underA, because b is fed from split on and knows the
  // earlier bytes through the state alone.
  EXPECT_FALSE(a.check(false, 100));

  rdr::MemOutStream state;
  a.saveState(state);
  rdr::CircularInStream underB(1 << 16);
  TestInStream b(&underB, GetParam());
  rdr::MemInStream stateIn(state.data(), static_cast<size_t>(state.length()));
  b.restoreState(stateIn);
  EXPECT_TRUE(stateIn.atEnd());
  EXPECT_EQ(a.pos(), b.pos());

  underA.write(wire.data() + split, wire.size() - split);
  underB.write(wire.data() + split, wire.size() - split);
  Bytes all = join(payloads);
  Bytes restAfterCheckpoint(all.begin() + 30, all.end());
  // Back from position 35 to the checkpoint at 30, so the 5 bytes read after it come again.
  a.rewind();
  b.rewind();
  EXPECT_EQ(restAfterCheckpoint, drain(a));
  EXPECT_EQ(restAfterCheckpoint, drain(b));

  // The read pointer of the saved state lies past the restored buffer.
  Bytes corrupt(state.data(), state.data() + state.length());
  // Offset 22. Putting 0x7f in the first byte of the field makes the pointer far larger than the
  // 400-byte buffer.
  const size_t ptrField = 4 * 4 + 2 + 4;
  corrupt[ptrField] = 0x7f;
  TestInStream c(&underB, GetParam());
  rdr::MemInStream corruptIn(corrupt.data(), corrupt.size());
  EXPECT_EQ("TaggedInStream::serializePtrIn: ptr exceeds bufSize",
            errorFrom([&] { c.restoreState(corruptIn); }));
}

TEST_P(TaggedInStreamTest, ARecordLargerThanTheBufferIsRefused) {
  Bytes wire = testRecords({pattern(100)});
  rdr::MemInStream under(wire.data(), wire.size());
  TestInStream in(&under, GetParam(), 64);
  EXPECT_EQ("TaggedInStream: message too large", errorFrom([&] { drain(in); }));
}

// A reader that asks for more than it takes leaves readable bytes behind
// each refill; a record then arrives in parts, and its plain text never
// lands past the read buffer.
TEST_P(TaggedInStreamTest, ASlowReaderGetsEveryRecordThroughSmallBuffers) {
  rdr::CircularInStream under(1 << 16);
  Bytes expected = feedRecords(under, 12, 60), got;
  TestInStream in(&under, GetParam(), 64);
  while (got.size() < expected.size()) {
    size_t want = std::min<size_t>(20, expected.size() - got.size());
    if (in.avail() < want) {
      ASSERT_TRUE(in.check(false, static_cast<int>(want)));
    }
    // Taking 13 at a time from a 60-byte record leaves 47, 34, 21 and then 8, which is under 20
    // and forces a refill. With those 8 still unread, 60 more would need 68 bytes in a 64-byte
    // buffer.
    size_t take = std::min<size_t>(in.avail(), 13);
    got.insert(got.end(), in.getPtr(), in.getPtr() + take);
    in.setPtr(in.getPtr() + take);
    in.setCheckpoint();
  }
  EXPECT_EQ(expected, got);
}
