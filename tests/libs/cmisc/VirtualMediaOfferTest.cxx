/*
 * Tests how a path, a block size text and a drive type become a mass storage offer. The first two
 * tests call the static helpers on their own. The session tests run offers through a live viewer
 * session and check the attach and read answers its scripted server received. They call start()
 * first, because the extension and writer they pass on belong to the running session. The test of
 * a large device also needs a loop device and skips itself when it gets none.
 */
#include "libs/cmisc/VirtualMediaOffer.h"

#include "tests/libs/cmisc/VirtualMediaSession.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

using cmisctest::VirtualMediaSession;
using Message = zortest::storage::Message;

namespace {

  // A loop device over a file, given back when it goes.
  class LoopDevice {
  public:
    // Asks the kernel for a free loop number and binds the file to that device. On failure the
    // reason is left in problem and fd stays -1, so problem has to be checked before path is used.
    explicit LoopDevice(const std::string& file) {
      int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
      if (control < 0) {
        problem = std::string("/dev/loop-control: ") + strerror(errno);
        return;
      }
      int n = ioctl(control, LOOP_CTL_GET_FREE);
      close(control);
      if (n < 0) {
        problem = std::string("LOOP_CTL_GET_FREE: ") + strerror(errno);
        return;
      }
      path = "/dev/loop" + std::to_string(n);
      int backing = open(file.c_str(), O_RDWR | O_CLOEXEC);
      fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (backing < 0 || fd < 0 || ioctl(fd, LOOP_SET_FD, backing) != 0) {
        problem = path + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        fd = -1;
      }
      // A bound loop device holds its own reference to the file, so this descriptor can go after
      // success as well as after failure.
      if (backing >= 0) close(backing);
    }
    // LOOP_CLR_FD goes through the open descriptor, so it comes before close(). After a failed
    // constructor fd is -1 and there is nothing to undo.
    ~LoopDevice() {
      if (fd < 0) return;
      ioctl(fd, LOOP_CLR_FD, 0);
      close(fd);
    }
    std::string path;
    std::string problem;
    int fd = -1;
  };

  // TEST_F names the suite after the fixture class, so this empty type puts the session tests in a
  // suite called OfferSession.
  struct OfferSession : VirtualMediaSession {};

}

// A leading 0 makes the text octal, so "010" is 8, while "09" ends at the 9 and yields 0. Zero
// falls back to the default of the drive type, 2048 for a CD-ROM and 512 for a disk.
TEST(VirtualMediaOffer, BlockSizeTextCountsByBaseAndDriveType) {
  const struct {
    const char* text;
    int type;
    uint32_t size;
  } cases[] = {
    {"", VirtualMediaOffer::cdrom, 2048}, {"", VirtualMediaOffer::disk, 512},
    {"0", VirtualMediaOffer::cdrom, 2048}, {"0", VirtualMediaOffer::disk, 512},
    {"09", VirtualMediaOffer::disk, 512},  {"010", VirtualMediaOffer::cdrom, 8},
    {"4096", VirtualMediaOffer::disk, 4096}, {"99999999", VirtualMediaOffer::cdrom, 99999999},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.size, VirtualMediaOffer::blockSize(c.text, c.type)) << '"' << c.text << '"';
  EXPECT_EQ(5, VirtualMediaOffer::deviceType(VirtualMediaOffer::cdrom));
  EXPECT_EQ(0, VirtualMediaOffer::deviceType(VirtualMediaOffer::disk));
}

// A folder, a missing path and a character device must return false and leave bytes alone. It is
// set to 0 on each pass so that a stray write shows.
TEST(VirtualMediaOffer, OnlyRegularFilesAndBlockDevicesHaveASize) {
  zortest::ScratchDir dir;
  dir.write("image", std::string(10000, 'x'));
  uint32_t blockSize = 2048;
  uint64_t bytes = 0;
  EXPECT_TRUE(VirtualMediaOffer::getSize(dir.at("image").c_str(), blockSize, bytes));
  EXPECT_EQ(10000u, bytes);
  // A regular file keeps the caller's block size, whereas a block device replaces it with its own,
  // as the loop device test shows.
  EXPECT_EQ(2048u, blockSize);
  for (const std::string& path : {dir.path(), dir.at("missing"), std::string("/dev/null")}) {
    bytes = 0;
    EXPECT_FALSE(VirtualMediaOffer::getSize(path.c_str(), blockSize, bytes)) << path;
    EXPECT_EQ(0u, bytes) << path;
  }
}

// A device past 4 GiB must not lose its high bits anywhere between the
// size request and the byte offsets of its blocks.
TEST_F(OfferSession, LoopDeviceOverFourGigabytesIsMeasuredAndRead) {
  std::string file = dir.at("sparse.img");
  // This is 5368717312 bytes. Cut to 32 bits it would be 1073750016, so a lost high half cannot
  // pass for the right size.
  const uint64_t size = (uint64_t(5) << 30) + 8192;
  {
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate() leaves a hole instead of writing data, so the file takes up hardly any disk
    // space.
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(size)));
    // The marker starts the last 2048-byte block, so reading it back needs the highest block
    // offset.
    ASSERT_EQ(7, pwrite(fd, "far end", 7, static_cast<off_t>(size - 2048)));
    close(fd);
  }
  LoopDevice loop(file);
  if (!loop.problem.empty()) GTEST_SKIP() << "no loop device to test with: " << loop.problem;

  uint32_t blockSize = 2048;
  uint64_t bytes = 0;
  ASSERT_TRUE(VirtualMediaOffer::getSize(loop.path.c_str(), blockSize, bytes));
  EXPECT_EQ(size, bytes);
  EXPECT_EQ(512u, blockSize);

  uint64_t sectors = 0;
  unsigned long shortCount = 0;
  // BLKGETSIZE counts 512-byte sectors, here 10485776, which checks the size by a second route.
  ASSERT_EQ(0, ioctl(loop.fd, BLKGETSIZE, &shortCount));
  sectors = shortCount;
  EXPECT_EQ(size, sectors * 512) << "the older request agrees";

  start();
  ASSERT_TRUE(VirtualMediaOffer::offer(ext(), writer(), loop.path.c_str(), "2048",
                                       VirtualMediaOffer::cdrom, true, nullptr));
  std::vector<Message> attach = answers(1);
  ASSERT_EQ(1u, attach.size());
  // The text "2048" wins over the device's own 512: 5368717312 / 2048 = 2621444 blocks.
  EXPECT_EQ(size / 2048, attach[0].blockCount);
  // Block 2621443 starts at byte 5368715264, which does not fit in 32 bits.
  server.sendStorageRequest(zortest::storage::read(1, 1, size / 2048 - 1, 1));
  // answers() returns everything since the session began, so the attach is still element 0 and the
  // read reply is element 1.
  std::vector<Message> reply = answers(2);
  ASSERT_EQ(2u, reply.size());
  ASSERT_EQ(Message::Kind::ReadReply, reply[1].kind);
  EXPECT_EQ("far end", std::string(reply[1].data.begin(), reply[1].data.begin() + 7));
}

// Block counts round down: 10000 / 2048 gives 4 and 10000 / 512 gives 19, and the rest of the file
// is not offered. 2000 bytes hold no whole 2048-byte block, so that offer fails and the refusal
// names the path.
TEST_F(OfferSession, WholeBlocksAreOfferedAndLessThanOneIsRefused) {
  zortest::LogCapture log("VirtualMedia");
  VirtualMediaSession& session = *this;
  start();
  session.dir.write("big.img", std::string(10000, 'b'));
  session.dir.write("small.img", std::string(2000, 's'));
  std::string big = session.dir.at("big.img"), small = session.dir.at("small.img");

  plat::String refusal;
  ASSERT_TRUE(VirtualMediaOffer::offer(session.ext(), session.writer(), big.c_str(), "",
                                       VirtualMediaOffer::cdrom, true, &refusal));
  EXPECT_EQ(1, log.count("Offer '" + big + "', 4 2048-byte blocks, readOnly 1"));
  EXPECT_FALSE(VirtualMediaOffer::offer(session.ext(), session.writer(), small.c_str(), "2048",
                                        VirtualMediaOffer::cdrom, true, &refusal));
  EXPECT_EQ("Invalid disk image " + small, std::string(refusal.get()));
  // The same path again is a drive of its own, here a writable disk.
  ASSERT_TRUE(VirtualMediaOffer::offer(session.ext(), session.writer(), big.c_str(), "0",
                                       VirtualMediaOffer::disk, false, &refusal));

  // The refused offer sends no attach and uses up no id, so the two accepted ones are numbered 1
  // and 2.
  std::vector<Message> attach = session.answers(2);
  ASSERT_EQ(2u, attach.size());
  EXPECT_EQ(Message::Kind::Attach, attach[0].kind);
  EXPECT_EQ(1u, attach[0].id);
  EXPECT_EQ(big, attach[0].name);
  EXPECT_EQ(2048u, attach[0].blockSize);
  EXPECT_EQ(4u, attach[0].blockCount);
  EXPECT_EQ(5, attach[0].deviceType);
  EXPECT_EQ(1, attach[0].secondDevice);
  EXPECT_EQ(1, attach[0].readOnly);
  EXPECT_EQ(2u, attach[1].id);
  EXPECT_EQ(512u, attach[1].blockSize);
  EXPECT_EQ(19u, attach[1].blockCount);
  EXPECT_EQ(0, attach[1].deviceType);
  EXPECT_EQ(0, attach[1].readOnly);
  EXPECT_EQ(2u, session.ext()->storageCount());
}
