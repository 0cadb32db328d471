/*
 * Checks the wire form of an id list, a 16-bit big-endian count and then 16-bit ids, in list order
 * with duplicates kept. Lists are written through bytesOf and read back from fixed arrays.
 */
#include "libs/rfb/IdList.h"

#include "lib1/rdr/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
  std::vector<uint8_t> bytesOf(const rfb::IdList& list) {
    rdr::MemOutStream os;
    list.write(os);
    return std::vector<uint8_t>(os.data(), os.data() + os.length());
  }
}

TEST(IdList, WriteRemoveAndContains) {
  rfb::IdList list{5, 13, 5};
  EXPECT_EQ((std::vector<uint8_t>{0, 3, 0, 5, 0, 13, 0, 5}), bytesOf(list));
  EXPECT_TRUE(list.contains(5));
  // Both 5s go, the one before 13 and the one after it.
  list.remove(5);
  EXPECT_EQ(rfb::IdList{13}, list);
  EXPECT_FALSE(list.contains(5));
  list.remove(99);  // absent: nothing changes
  EXPECT_EQ(rfb::IdList{13}, list);
}

TEST(IdList, IdsAboveSixteenBitsAreWrittenAsTheirLowBits) {
  // 0x12345 loses its top bits and goes out as 0x2345.
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 0x23, 0x45}), bytesOf(rfb::IdList{0x12345}));
}

TEST(IdList, ReadReplacesTheContents) {
  rfb::IdList list{1, 2};
  const uint8_t empty[] = {0, 0};
  rdr::MemInStream none(empty, sizeof(empty));
  list.read(none);
  EXPECT_TRUE(list.empty());

  const uint8_t two[] = {0, 2, 0x06, 0x02, 0x02, 0x02};
  rdr::MemInStream is(two, sizeof(two));
  list.read(is);
  EXPECT_EQ((rfb::IdList{0x0602, 0x0202}), list);
}

TEST(IdList, ShortInputIsEndOfStream) {
  // The count promises three ids, but the input ends halfway through the second.
  const uint8_t cut[] = {0, 3, 0, 5, 0};
  rdr::MemInStream is(cut, sizeof(cut));
  rfb::IdList list;
  EXPECT_THROW(list.read(is), rdr::EndOfStream);
}
