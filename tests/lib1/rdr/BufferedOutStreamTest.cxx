/*
 * Checks output streams that buffer their bytes, and a sink that merely counts them. A device
 * refusing writes that may not wait pushes the buffer through its growth, and the buffer size and
 * the number of waits then show which path a write took. Growing comes first, waiting second, an
 * exception last.
 */
#include "lib1/rdr/BufferedOutStream.h"
#include "lib1/rdr/NullOutStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  // A device that takes nothing unless the writer waits; a waiting write
  // takes everything.
  class SlowDevice : public rdr::BufferedOutStream {
  public:
    SlowDevice(int initial, int max) : BufferedOutStream(initial, max) {}
    int currentSize() const { return static_cast<int>(bufSize); }
    std::string written;
    int waits = 0;
    bool takesNothing = false;

  protected:
    size_t writeData(const uint8_t* data, size_t len, bool wait) override {
      if (!wait || takesNothing) return 0;
      waits++;
      written.append(reinterpret_cast<const char*>(data), len);
      return len;
    }
  };

}

TEST(BufferedOutStream, SlowDeviceGrowsBufferToMaximumThenWaits) {
  SlowDevice d(16384, 65536);
  std::string chunk(16384, 'x');
  d.writeBytes(chunk.data(), chunk.size());
  EXPECT_EQ(16384, d.currentSize());
  // The first chunk filled the buffer exactly, so this byte doubles it to 32768. The next chunk
  // and 'z' make 32770 bytes, two too many, which doubles it again to 65536.
  d.writeU8('y');
  EXPECT_EQ(32768, d.currentSize());
  d.writeBytes(chunk.data(), chunk.size());
  d.writeU8('z');
  EXPECT_EQ(65536, d.currentSize());
  EXPECT_EQ(0, d.waits);
  // 32766 bytes are still free; one more than that forces exactly one waiting write.
  std::string rest(65536 - 32770 + 1, 'w');
  d.writeBytes(rest.data(), rest.size());
  EXPECT_EQ(1, d.waits);
  EXPECT_EQ(65536, d.currentSize());
  d.flush();
  EXPECT_EQ(static_cast<size_t>(d.length()), d.written.size());
  EXPECT_EQ(0, d.bufferedBytes());
}

TEST(BufferedOutStream, OverrunLimits) {
  SlowDevice d(16384, 65536);
  EXPECT_THROW(
    try { d.overrun(70000, 1); } catch (plat::Exception& e) {
      EXPECT_STREQ("BufferedOutStream overrun: buffer size exceeded", e.str());
      throw;
    },
    plat::Exception);

  SlowDevice empty(0, 0);
  EXPECT_THROW(empty.writeU8(1), rdr::OutStreamFull);

  // A device that accepts nothing even when waited for must not hang.
  SlowDevice stuck(16, 16);
  stuck.takesNothing = true;
  std::string data(17, 'q');
  EXPECT_THROW(stuck.writeBytes(data.data(), data.size()), rdr::OutStreamFull);
}

TEST(BufferedOutStream, SpaceAvailableCountsRoomToGrow) {
  SlowDevice d(16, 64);
  d.writeBytes("0123456789", 10);
  // Of the current 16 bytes 6 are free, and growing to 64 adds 48.
  EXPECT_EQ(48 + 6, d.spaceAvailable());
  EXPECT_EQ(10, d.bufferedBytes());
}

TEST(NullOutStream, CountsBytes) {
  rdr::NullOutStream n;
  std::string data(5000, 'a');
  n.writeBytes(data.data(), data.size());
  n.writeU32(7);
  EXPECT_EQ(5004, n.length());
}

TEST(NullOutStream, LengthWrapsAfterFourGiB) {
  rdr::NullOutStream n;
  uint8_t byte = 0;
  // Only one byte lies behind the pointer, so this works only while the stream counts without
  // reading the data.
  n.writeBytes(&byte, size_t(1) << 32);
  n.writeBytes(&byte, 5);
  EXPECT_EQ(5, n.length());
}
