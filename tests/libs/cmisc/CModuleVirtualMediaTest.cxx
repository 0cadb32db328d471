/*
 * Runs the virtual media module against a scripted server, from its menu entry to the blocks the
 * server reads. A dialog factory puts in a window that offers an image as soon as it is shown, so
 * choosing the entry leads through VirtualMediaOffer to a storage on the extension, which then
 * answers the server's reads. Whether there is an entry depends on the server's announcement, and
 * a closed connection takes its storages along.
 */
#include "libs/cmisc/CModuleVirtualMedia.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "libs/cmisc/VirtualMediaOffer.h"
#include "tests/libs/cmisc/VirtualMediaSession.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using cmisctest::VirtualMediaSession;
using Message = zortest::storage::Message;
using Kind = zortest::ClientMessage::Kind;

namespace {

  // Stands in for the window: showing it offers the image the test chose,
  // as the user's OK would.
  struct OfferingDialog : CModuleVirtualMedia::Dialog {
    OfferingDialog(vwr::CSession* s, rfbext::MassStorageExt* e) : session(s), ext(e) {}
    void show() override {
      shown++;
      VirtualMediaOffer::offer(ext, session->conn->writer(), path.c_str(), "2048",
                               VirtualMediaOffer::cdrom, true, nullptr);
    }
    vwr::CSession* session;
    rfbext::MassStorageExt* ext;
    int shown = 0;
    // Static because the module makes the dialog through the factory, out of the test's hands. Set
    // it before choosing the entry, as show() reads it then.
    static std::string path;
  };
  std::string OfferingDialog::path;

  struct WithDialog {
    WithDialog() {
      CModuleVirtualMedia::setDialogFactory(
        [](vwr::CSession* s, rfbext::MassStorageExt* e) -> CModuleVirtualMedia::Dialog* {
          return new OfferingDialog(s, e);
        });
    }
    // The factory is shared by all modules, so it must not stay set for later tests.
    ~WithDialog() { CModuleVirtualMedia::setDialogFactory(nullptr); }
  };

  struct PlainServer : VirtualMediaSession {
    PlainServer() : VirtualMediaSession({}) {}
  };

  // The hook first: the module makes its window as it is made.
  struct AnnouncingServer : WithDialog, VirtualMediaSession {
    // Bases are destroyed in reverse order, so the factory is reset only after the session has
    // gone.
    AnnouncingServer() : VirtualMediaSession({"MStorageC"}, true) {}
  };

  bool enables(const zortest::ClientMessage& m) {
    return m.kind == Kind::ExtensionEnable && m.text == "MStorage" && m.flag;
  }

}

TEST_F(PlainServer, NoEntryWithoutTheAnnouncementYetTheExtensionIsOn) {
  start();
  EXPECT_TRUE(pumpUntil([&] { return server.count(enables) == 1; }));
  EXPECT_EQ(nullptr, module()->f8Entry);
  EXPECT_TRUE(session.f8Menu->proxy.getItems().empty());
}

TEST_F(AnnouncingServer, TheEntryOffersThroughTheWindowAndTheServerReadsTheImage) {
  // Five full blocks and 300 bytes that do not fill a sixth: the storage reports 5 blocks, and the
  // copy ends at byte 10240.
  std::string data(5 * 2048 + 300, '\0');
  // The pattern repeats every 1792 bytes, not every 2048, so the five blocks differ and one read
  // from the wrong place would show in the copy.
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 13 / 7);
  dir.write("cd.iso", data);
  OfferingDialog::path = dir.at("cd.iso");
  start();
  ASSERT_NE(nullptr, module()->f8Entry);
  module()->initDone();
  ASSERT_EQ(1u, session.f8Menu->proxy.getItems().size());
  const ui::MenuProxy::Item& entry = *vwrtest::entry(session.f8Menu->proxy.getItems()[0]);
  EXPECT_STREQ("&Virtual Media...", entry.getText());
  EXPECT_EQ(nullptr, entry.getImage());

  vwrtest::choose(session.f8Menu->proxy.getItems()[0]);
  EXPECT_EQ(1, static_cast<OfferingDialog*>(module()->dialog.get())->shown);
  // The server may already be reading: the attach comes first.
  std::vector<Message> attach = answers(1);
  ASSERT_LE(1u, attach.size());
  EXPECT_EQ(dir.at("cd.iso"), attach[0].name);
  EXPECT_EQ(5u, attach[0].blockCount);

  // The server reads the whole drive block by block, as servers do.
  ASSERT_TRUE(pumpUntil([&] { return answers(6).size() == 6; }));
  EXPECT_EQ(data.substr(0, 5 * 2048), zortest::ScratchDir::read(dir.at("copy")));
}

TEST_F(AnnouncingServer, StoragesGoWithTheirConnectionWithoutAWord) {
  zortest::LogCapture log("Storage");
  dir.write("disk.img", std::string(4096, 'd'));
  OfferingDialog::path = dir.at("disk.img");
  start();
  vwrtest::choose(module()->f8Entry);
  // 4096 bytes make two blocks of 2048, which with the attach gives three answers. Waiting for
  // them leaves no read open when the connection closes, so the final count of 3 proves that
  // closing sent nothing.
  ASSERT_EQ(3u, answers(3).size());
  ASSERT_EQ(1u, ext()->storageCount());
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return journal.has("connectionDeleted"); }));
  EXPECT_EQ(0u, ext()->storageCount());
  EXPECT_EQ(1, log.count("Closing " + dir.at("disk.img")));
  EXPECT_EQ(3u, server.count(cmisctest::isStorageAnswer)) << "the attach and two blocks";
}
