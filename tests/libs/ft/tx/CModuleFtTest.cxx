// gtest and the session harness before the X headers, whose None and
// ClientMessage macros they would meet.
#include <gtest/gtest.h>

#include "tests/libs/vwr/SessionHarness.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "libs/ft/tx/CModuleFt.h"

#include "lib2/mui/tx/MuBackends.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/tx/TXUtil.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/ft/tx/CFeatureFt.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/F8Menu.h"
#include "libs/vwr/Toolbar.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#undef ClientMessage

namespace {

  // A session with the file-transfer feature over 4.1 to a scripted server
  // announcing the given extensions; built inside the toolkit's child.
  struct FtSession : vwrtest::LiveSession {
    // The order matters: ShareFiles can be looked up only after the feature has registered its
    // parameters, and it gets its value before enableAll brings the module to life.
    FtSession(std::vector<std::string> extensions, bool shareFiles)
      : vwrtest::LiveSession(config("RFB 004.001\n", extensions)) {
      mui::MuiWvw::get();
      mui::installBackends();
      feature = new ft::CFeatureFt(&mgr, new cmisc::CFeatureMsgBoxGax(&mgr));
      feature->registerParameters(session.options);
      session.options.getBoolParameter("ShareFiles")->setValue(shareFiles, 50);
      mgr.enableAll(true);
    }
    void TestBody() override {}
    ft::CModuleFt* module() { return moduleOf<ft::CModuleFt>(); }
    // IsViewable also requires every ancestor window to be mapped, so this is stricter than having
    // asked for the window to be shown.
    bool mapped(Window w) {
      XWindowAttributes a;
      XGetWindowAttributes(toolkitDisplay, w, &a);
      return a.map_state == IsViewable;
    }
    vwr::CFeature* feature;
  };

  // The toolbar button shows this text whenever file transfer is unavailable, including before
  // connecting and when ShareFiles is off.
  const char* const unsupported = "Zor Server does not support file transfer";

  // A download that never ends: the connection stays busy.
  struct EndlessDownload : ft::DownloadManager::Stream {
    // The limit is never raised and arriving data is dropped, so the request stays open until the
    // session ends.
    uint64_t getByteLimit() override { return 1000; }
    void dataReceived(const uint8_t*, int) override {}
    void close(const char*) override {}
  };

  mui::MuElement* button(cmisc::MsgBox::Dialog* prompt, int id) {
    // The box's buttons can be reached only through the concrete dialog class behind the
    // interface.
    return static_cast<cmisc::CModuleMsgBox::DialogImpl*>(prompt)->box.getBar()->findButton(id);
  }

  void press(cmisc::MsgBox::Dialog* prompt, int id) {
    mui::MuElement* b = button(prompt, id);
    // Reports the button as activated directly, which spares the test from aiming pointer events
    // at the box.
    b->notify(b, mui::MuElement::Activated);
  }

}

TEST(CModuleFt, TheEntriesFollowTheServersAnnouncement) {
  txtest::inChild([] {
    FtSession s({"FileTransfer"}, true);
    ft::CModuleFt* m = s.module();
    ASSERT_TRUE(m);
    ASSERT_EQ(1u, s.session.toolbar->proxy.getItems().size());
    ASSERT_EQ(1u, s.session.f8Menu->proxy.getItems().size());
    // The same item pointers are used for the whole test, so its checks cover the existing entries
    // being updated in place.
    const ui::MenuProxy::Item* button = vwrtest::entry(s.session.toolbar->proxy.getItems()[0]);
    const ui::MenuProxy::Item* entry = vwrtest::entry(s.session.f8Menu->proxy.getItems()[0]);
    EXPECT_STREQ("ftTb", button->getImage());
    EXPECT_STREQ(unsupported, button->getText());
    EXPECT_STREQ("File Tran&sfer...", entry->getText());
    EXPECT_FALSE(button->isEnabled() || entry->isEnabled());

    s.session.start(nullptr, false);
    ASSERT_TRUE(s.connected());
    // The entries change only once the server's announcement has been read, so the test pumps
    // events up to that point.
    ASSERT_TRUE(s.pumpUntil([&] { return button->isEnabled() && entry->isEnabled(); }));
    EXPECT_STREQ("File transfer", button->getText());
    EXPECT_TRUE(m->mayClose()) << "nothing is being transferred";

    // The entry brings up the window.
    vwrtest::choose(m->f8Entry);
    // Mapping a window goes through the X server, so it is not visible at once after the choice.
    EXPECT_TRUE(txtest::runUntil([&] { return s.mapped(m->getDialog()->xWindow); }));

    // Withdrawn by the server: both go dark again.
    s.server.sendExtensionEnable("FileTransfer", false);
    ASSERT_TRUE(s.pumpUntil([&] { return !entry->isEnabled(); }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_STREQ(unsupported, button->getText());
  });
}

TEST(CModuleFt, ShareFilesOffNeverEnablesTheExtension) {
  txtest::inChild([] {
    FtSession s({"FileTransfer"}, false);
    s.session.start(nullptr, false);
    ASSERT_TRUE(s.connected());
    ft::CModuleFt* m = s.module();
    // Matches only messages that switch the extension on, not ones that switch it off or name
    // another extension.
    auto enablesFt = [](const zortest::ClientMessage& c) {
      return c.kind == zortest::ClientMessage::Kind::ExtensionEnable && c.text == "FileTransfer" && c.flag;
    };
    // The viewer has read the announcement.
    ASSERT_TRUE(s.caughtUp());
    // The count proves something only because the announcement has been read by now; earlier it
    // would be zero in any case.
    EXPECT_EQ(0u, s.server.count(enablesFt));
    EXPECT_FALSE(vwrtest::entry(m->f8Entry)->isEnabled() || vwrtest::entry(m->toolbarEntry)->isEnabled());
    EXPECT_STREQ(unsupported, vwrtest::entry(m->toolbarEntry)->getText());
    EXPECT_TRUE(m->mayClose());
  });
}

TEST(CModuleFt, AModuleEndingBeforeItsSessionTakesItsEntries) {
  txtest::inChild([] {
    FtSession s({"FileTransfer"}, true);
    ASSERT_EQ(1u, s.session.f8Menu->proxy.getItems().size());
    // Switching the feature off ends the module while the session, its menu and its toolbar live
    // on.
    s.mgr.enable("Ft", false);
    EXPECT_FALSE(s.module());
    // Entries left behind would still lead to the module that is gone.
    EXPECT_TRUE(s.session.f8Menu->proxy.getItems().empty());
    EXPECT_TRUE(s.session.toolbar->proxy.getItems().empty());
  });
}

TEST(CModuleFt, ClosingMidTransferAsksAndOnlyYesCloses) {
  txtest::inChild([] {
    // Declared before the session and so destroyed after it, since the session's download manager
    // holds a pointer to it.
    EndlessDownload download;
    FtSession s({"FileTransfer"}, true);
    ft::CModuleFt* m = s.module();
    s.session.start(nullptr, false);
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(s.pumpUntil([&] { return vwrtest::entry(m->f8Entry)->isEnabled(); }));
    // An unfinished request is enough to make the connection count as busy; no data has to arrive.
    m->extension.getDownloadManager(s.session.conn.get())->addRequest({5, 1}, &download);

    // No, the default, leaves the session and its transfer running.
    s.session.close(true);
    // The close was turned into a question instead of being carried out.
    ASSERT_TRUE(m->busyPrompt);
    // This pointer is good only until an answer is given, because the module then drops the box.
    auto* prompt = static_cast<cmisc::CModuleMsgBox::DialogImpl*>(m->busyPrompt.get());
    EXPECT_EQ(button(prompt, mui::MuButtonBar::No),
              prompt->box.getDialog()->specialButton(mui::MuDialog::Default));
    EXPECT_TRUE(button(prompt, mui::MuButtonBar::Yes));
    // The box shows on the bare screen's centre.
    Window root = DefaultRootWindow(toolkitDisplay);
    // The point (512, 384) is the middle of a 1024 by 768 screen. The bare root reads as 0 there,
    // so another value means that the box has been drawn.
    EXPECT_TRUE(txtest::runUntil([&] { return txtest::pixelAt(root, 512, 384) != 0; }));
    txtest::saveScreenshot(root, "ft-busy-question");
    press(prompt, mui::MuButtonBar::No);
    // Pumping allows for the answer taking effect after the press has returned.
    ASSERT_TRUE(s.pumpUntil([&] { return !m->busyPrompt; }));
    EXPECT_FALSE(s.journal.has("sessionClosing"));
    // After No, the request added above must still be running.
    EXPECT_TRUE(m->extension.isBusy(s.session.conn.get()));

    // The next close asks again; Yes closes without a second question.
    s.session.close(true);
    ASSERT_TRUE(m->busyPrompt);
    // The box is fetched anew from the module, as the one from the first question no longer
    // exists.
    press(m->busyPrompt.get(), mui::MuButtonBar::Yes);
    ASSERT_TRUE(s.pumpUntil([&] { return s.journal.has("sessionClosing"); }));
    // The transfer is still unfinished at this point, so the answer must be remembered; otherwise
    // the close would ask again.
    EXPECT_FALSE(m->busyPrompt);
  });
}
