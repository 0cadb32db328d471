// Virtual media in the running program: an image offered through the F8
// menu's window reaches the scripted server as a drive, which it reads
// back block by block.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "tests/e2e/Session.h"
#include "tests/support/MassStorage.h"
#include "tests/support/Png.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WireWriter.h"

#include <X11/keysym.h>
#include <climits>
#include <cstdlib>

#include <string>

using zortest::ScratchDir;

namespace {

  // The first message of the viewer under name, as the server recorded it.
  zortest::Bytes firstMessage(const std::string& record, const std::string& name) {
    const std::string head = "ExtensionMessage name=" + name + " bytes=";
    size_t at = record.find(head);
    if (at == std::string::npos) return {};
    at += head.size();
    return zortest::hexBytes(record.substr(at, record.find('\n', at) - at));
  }

}

TEST(VirtualMediaE2e, AnImageOfferedThroughTheMenuIsAttachedAndReadBackWhole) {
  ScratchDir dir{"zorE2eMedia"};
  std::string image;
  for (int i = 0; i < 6 * 2048; i++) image += static_cast<char>(i / 2048 + i % 13);
  dir.write("disk.iso", image);
  e2e::giveToNobody(dir.path());
  char canonical[PATH_MAX];
  ASSERT_NE(nullptr, realpath(dir.at("disk.iso").c_str(), canonical));
  ScratchDir copy{"zorE2eMediaCopy"};

  e2e::Session run({"--version", "4.1", "--extensions", "MStorageC", "--read-storage", copy.at("drive")}, {});
  ASSERT_TRUE(run.ready());
  ASSERT_TRUE(run.choose(XK_v));
  const std::string title = "Zor Viewer - Zor Virtual Media: choose device";
  Window window = run.window(title);
  ASSERT_NE(None, window);
  zortest::savePng(run.screen.grab(window), e2e::buildPath("tests/e2e/virtual-media.png"));
  // CD-ROM Drive, 2048 and read-only stay as they come.
  ASSERT_TRUE(run.choosePath(title, canonical));

  ASSERT_TRUE(run.recorded("name=MStorageC"));
  zortest::storage::Message attach = zortest::storage::parse(firstMessage(run.server.record(), "MStorageC"));
  EXPECT_EQ(zortest::storage::Message::Kind::Attach, attach.kind);
  EXPECT_EQ(canonical, attach.name);
  EXPECT_EQ(2048u, attach.blockSize);
  EXPECT_EQ(6u, attach.blockCount);
  EXPECT_EQ(5, attach.deviceType);
  EXPECT_EQ(1, attach.readOnly);
  // One read per block.
  EXPECT_TRUE(e2e::pollUntil([&] { return ScratchDir::read(copy.at("drive")) == image; }));
  EXPECT_EQ(7u, e2e::count(run.server.record(), "name=MStorageC"));
}
