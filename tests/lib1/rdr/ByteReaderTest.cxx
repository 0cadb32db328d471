/*
 * Checks a reader that collects a block of known length from a stream, over a source holding the
 * whole block and one that delivers it in pieces. The order is init with length and optional
 * buffer, then read until it stops blocking, then reset before another length.
 */
#include "lib1/rdr/ByteReader.h"
#include "lib1/rdr/MemInStream.h"
#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteReader, ReadsInPlaceWhenWholeAndCopiesOtherwise) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6};
  rdr::MemInStream whole(data, sizeof(data));
  rdr::ByteReader reader;
  reader.init(&whole, 4, nullptr);
  const uint8_t* p = reader.read(&whole);
  EXPECT_EQ(data, p);  // a pointer into the stream's window
  reader.reset();

  ScriptedInStream pieces;
  uint8_t external[6];
  reader.init(&pieces, 6, external);
  int blocks = 0;
  // The first call finds nothing and each later one is a byte further on, so six blocks come
  // before the seventh call succeeds.
  for (int i = 0;; i++) {
    try {
      reader.read(&pieces);
      break;
    } catch (rdr::BlockException&) {
      blocks++;
      pieces.feed(std::string(1, static_cast<char>(data[i])));
    }
  }
  EXPECT_EQ(6, blocks);
  EXPECT_EQ(0, memcmp(external, data, 6));
  EXPECT_EQ(6, pieces.pos());
}

TEST(ByteReader, ReadIntoCopiesEvenWhenTheBlockLiesWhole) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6};
  rdr::MemInStream whole(data, sizeof(data));
  rdr::ByteReader reader;
  uint8_t external[4] = {};
  reader.init(&whole, 4, external);
  reader.readInto(&whole);
  EXPECT_EQ(0, memcmp(external, data, 4));
  EXPECT_EQ(4, whole.pos());
  reader.reset();
  reader.init(&whole, 2, nullptr);
  // Two bytes are still there to read, so the exception comes from the missing buffer, not from a
  // short stream.
  EXPECT_THROW(reader.readInto(&whole), plat::Exception);
}

TEST(ByteReader, RefusesAnotherLengthWhileBusy) {
  ScriptedInStream source;
  source.feed(bytes("\x01"));
  rdr::ByteReader reader;
  reader.init(&source, 2, nullptr);
  // One byte of two has come: the blocked read leaves the reader busy with length 2.
  EXPECT_THROW(reader.read(&source), rdr::BlockException);
  try {
    reader.init(&source, 3, nullptr);
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_STREQ("ByteReader::init: bad len", e.str());
  }
}
