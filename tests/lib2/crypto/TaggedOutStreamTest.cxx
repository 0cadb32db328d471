/*
 * Checks a stream that collects written bytes in a buffer and sends them on as records of a 2-byte
 * length, the payload and a 4-byte tag. Records are cut at the buffer limit or on flush, and the
 * tests read the cuts back from the wire with lengthsOf. Further cases cover items that may not be
 * split, the free space reported to callers, and a state saved while payload is still in the
 * buffer.
 */
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>

using cryptotest::Bytes;
using cryptotest::TestOutStream;
using cryptotest::errorFrom;
using cryptotest::recordLengths;

namespace {

// Counts flushes and reports a settable amount of free space.
class ProbeOutStream : public rdr::MemOutStream {
public:
  void flush() override { flushes++; }
  int spaceAvailable() override { return space; }
  int flushes = 0;
  int space = 0;
};

std::vector<int> lengthsOf(rdr::MemOutStream& wire) {
  return recordLengths(wire.data(), static_cast<size_t>(wire.length()), 4);
}

}

TEST(TaggedOutStream, CutsRecordsAtTheMaximumPayload) {
  ProbeOutStream wire;
  TestOutStream out(&wire);
  Bytes data = cryptotest::pattern(6601);
  out.writeBytes(data.data(), data.size());
  EXPECT_EQ(6601, out.length());
  out.flush();
  EXPECT_EQ((std::vector<int>{6600, 1}), lengthsOf(wire));
  Bytes expected = cryptotest::testRecords({Bytes(data.begin(), data.end() - 1), {data.back()}});
  EXPECT_EQ(expected, Bytes(wire.data(), wire.data() + wire.length()));
  // One flush went down although two records were sent: cutting a full record does not flush the
  // stream below.
  EXPECT_EQ(1, wire.flushes);

  // Nothing buffered: no record, but the flush still goes down.
  out.flush();
  EXPECT_EQ(2 + 6600 + 4 + 2 + 1 + 4, wire.length());
  EXPECT_EQ(2, wire.flushes);
  EXPECT_EQ(6601, out.length());
}

TEST(TaggedOutStream, AnItemThatDoesNotFitStartsTheNextRecord) {
  rdr::MemOutStream wire;
  TestOutStream out(&wire, 10);
  Bytes seven = cryptotest::pattern(7);
  out.writeBytes(seven.data(), seven.size());
  // 7 + 4 exceeds 10, and unlike a run from writeBytes a U32 is not split, so the 7 bytes go out
  // as a record first.
  out.writeU32(0x01020304);
  out.flush();
  EXPECT_EQ((std::vector<int>{7, 4}), lengthsOf(wire));

  TestOutStream small(&wire, 3);
  EXPECT_EQ("TaggedOutStream overrun: max itemSize exceeded", errorFrom([&] { small.writeU32(1); }));
}

TEST(TaggedOutStream, SpaceAvailableNeverOverstates) {
  const int bufSize = 10, overhead = 2 + 4, record = bufSize + overhead;
  ProbeOutStream wire;
  TestOutStream out(&wire, bufSize);
  // In the last row 3 * 16 + 6 + 5 = 59 bytes hold three full records and one of 5 bytes, giving
  // 35. At 16 + 6 the rest pays for a frame without payload, so the answer stays 10.
  const struct { int space, answer; } cases[] = {
    {-1, 0}, {0, 0}, {overhead, 0}, {overhead + 1, 1}, {record - 1, bufSize - 1},
    {record, bufSize}, {record + overhead, bufSize}, {3 * record + overhead + 5, 3 * bufSize + 5},
  };
  for (const auto& c : cases) {
    wire.space = c.space;
    EXPECT_EQ(c.answer, out.spaceAvailable()) << "space " << c.space;
  }
  // The answer, written and flushed, fits; one byte more would not.
  for (int space = 0; space < 5 * record; space++) {
    wire.space = space;
    int answer = out.spaceAvailable();
    // Payload plus one overhead for each record begun: 11 bytes need two records and cost 23.
    auto cost = [&](int payload) { return payload + (payload + bufSize - 1) / bufSize * overhead; };
    EXPECT_LE(cost(answer), space) << "space " << space;
    EXPECT_GT(cost(answer + 1), space) << "space " << space;
  }
}

TEST(TaggedOutStream, SavedMidRecordContinuesIdentically) {
  rdr::MemOutStream wireA, wireB;
  TestOutStream a(&wireA, 100);
  Bytes first = cryptotest::pattern(250), second = cryptotest::pattern(170, 3);
  a.writeBytes(first.data(), first.size());
  // Drops the records cut before the save, so that both wires hold just what follows it.
  wireA.clear();

  rdr::MemOutStream state;
  a.saveState(state);
  // Built with the default limit, b has to take the limit of 100 and the 50 pending bytes from the
  // state; 50 + 170 then makes 100, 100 and 20.
  TestOutStream b(&wireB);
  rdr::MemInStream stateIn(state.data(), static_cast<size_t>(state.length()));
  b.restoreState(stateIn);
  EXPECT_TRUE(stateIn.atEnd());
  EXPECT_EQ(250, b.length());

  for (TestOutStream* s : {&a, &b}) {
    s->writeBytes(second.data(), second.size());
    s->flush();
  }
  ASSERT_EQ(wireA.length(), wireB.length());
  EXPECT_EQ(0, memcmp(wireA.data(), wireB.data(), static_cast<size_t>(wireA.length())));
  EXPECT_EQ((std::vector<int>{100, 100, 20}), lengthsOf(wireB));

  // A payload length above the buffer size is refused.
  Bytes corrupt(state.data(), state.data() + state.length());
  // The low byte of the pending length, 50 until now; 101 is one more than the buffer holds.
  corrupt[11] = 101;
  TestOutStream c(&wireB);
  rdr::MemInStream corruptIn(corrupt.data(), corrupt.size());
  EXPECT_EQ("TaggedOutStream: plainLen exceeds bufSize", errorFrom([&] { c.restoreState(corruptIn); }));
}
