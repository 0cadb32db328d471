/*
 * Checks the translation between Unix file modes and what a share entry carries: flags one way, a
 * two-byte attribute and its decoding the other. It also checks that a manager registers itself as
 * the global attribute filter for exactly as long as it lives.
 */
#include "libs/ft/UnixFileTransferManager.h"

#include "libs/ft/CExtension.h"

#include <gtest/gtest.h>

TEST(UnixFileTransferManager, FlagsAndTheUnixAttributeFollowTheMode) {
  std::unique_ptr<ft::FileAttributes> a(ft::UnixFileTransferManager::makeUnixAttribute(0100644));
  EXPECT_STREQ("UNIX", a->name);
  ASSERT_EQ(2, a->value.length());
  // The mode is stored high byte first: 0100644 is 0x81A4.
  EXPECT_EQ(0x81, a->value[0]);
  EXPECT_EQ(0xA4, a->value[1]);
  EXPECT_EQ(0u, ft::UnixFileTransferManager::getFileFlags("docs/a.txt", 0100644));
  // A folder, a name starting with a dot and no write permission each add a flag, together 7; the
  // plain file above has none of them.
  EXPECT_EQ(7u, ft::UnixFileTransferManager::getFileFlags("home/.cache", 040555));
  // A FIFO, a socket, a character device and a block device, all with permissions 0644.
  for (uint32_t special : {0010644u, 0140644u, 0020644u, 0060644u}) {
    try {
      ft::UnixFileTransferManager::getFileFlags("docs/fifo", special);
      // Does not leave the test, so the remaining kinds are still tried.
      ADD_FAILURE() << std::oct << special;
    } catch (ft::SpecialFileException& e) {
      EXPECT_STREQ("docs/fifo is a special file", e.str());
    }
  }
}

TEST(UnixFileTransferManager, ModeWithoutAUsableAttributeDependsOnTheKind) {
  ft::ShareEntry file("f", 0, 0, 0, 0, 0), folder("d", 1, 0, 0, 0, 0);
  EXPECT_EQ(0644u, ft::UnixFileTransferManager::unixMode(file));
  EXPECT_EQ(0755u, ft::UnixFileTransferManager::unixMode(folder));
  unsigned char three[3] = {1, 2, 3};
  // The name is right but three bytes are no mode, so the folder keeps its default.
  folder.attributes.push_back(new ft::FileAttributes("UNIX", three, 3));
  EXPECT_EQ(0755u, ft::UnixFileTransferManager::unixMode(folder));
  file.attributes.push_back(ft::UnixFileTransferManager::makeUnixAttribute(0100600));
  // A mode taken from the attribute keeps its file type bits, which the defaults above lack.
  EXPECT_EQ(0100600u, ft::UnixFileTransferManager::unixMode(file));
}

TEST(UnixFileTransferManager, InstallsItselfWhileItLives) {
  ft::CExtension ext;
  {
    ft::UnixFileTransferManager m(&ext);
    EXPECT_EQ(&m, ft::attributeFilter());
    EXPECT_EQ(m.uploadManager(), m.getUploadManager(&ext, nullptr));
  }
  // The global pointer must be cleared on destruction, or later reads would call into a dead
  // filter.
  EXPECT_EQ(nullptr, ft::attributeFilter());
}
