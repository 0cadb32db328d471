/*
 * Checks fixed-length reads against a stream that releases its bytes in steps: a reader hands back
 * a pointer into the stream when the whole length is there, and otherwise collects the bytes
 * across blocked calls.
 */
#include "DecoderHarness.h"

#include "libs/rfb/ByteReader.h"

using namespace dectest;

TEST(ByteReader, ReadsInPlaceWhenWholeAndCopiesOtherwise) {
  Bytes data = {1, 2, 3, 4, 5, 6};
  DripStream whole(data);
  whole.check(false, 1);
  rfb::ByteReader reader;
  reader.init(&whole, 4, nullptr);
  const uint8_t* p = reader.read(&whole);
  EXPECT_EQ(memcmp(p, data.data(), 4), 0);
  EXPECT_GE(p, whole.getPtr() - 4);  // a pointer into the stream's window
  reader.reset();

  DripStream pieces(data);
  pieces.release(1);
  uint8_t external[6];
  reader.init(&pieces, 6, external);
  // One byte is released beforehand, so the other five of the six each cost a block.
  int blocks = drip(pieces, [&] { reader.read(&pieces); });
  EXPECT_EQ(blocks, 5);
  EXPECT_EQ(memcmp(external, data.data(), 6), 0);
  EXPECT_EQ(pieces.consumed(), 6u);
}

TEST(ByteReader, RefusesAnotherLengthWhileBusy) {
  DripStream source(Bytes{1, 2});
  source.release(1);
  rfb::ByteReader reader;
  reader.init(&source, 2, nullptr);
  EXPECT_THROW(reader.read(&source), rdr::BlockException);
  EXPECT_EQ(failure([&] { reader.init(&source, 3, nullptr); }), "ByteReader::init: bad len");
}
