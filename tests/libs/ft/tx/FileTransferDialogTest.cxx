// gtest before the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "libs/ft/tx/FileTransferDialog.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/mui/tx/MuBackends.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/qnutil/ConfigStoreFile.h"
#include "libs/ft/ActiveShareAutoDownloader.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "lib2/tx/TXUtil.h"
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

  // A home with a desktop folder, and the preference file below it.
  struct Home {
    // The preference path is set before the store is made, and the destructor takes the two down
    // in reverse order. The Desk folder is only named, never created: the chooser test below
    // counts on a path under it leading back up to the home.
    Home() {
      mui::MuiWvw::get();
      mui::installBackends();
      setenv("HOME", dir.path().c_str(), 1);
      setenv("XDG_DESKTOP_DIR", desktop().c_str(), 1);
      os::userPreferenceFile = plat::String(dir.at("prefs").c_str());
      store.reset(new qnutil::ConfigStoreFile);
    }
    // The store goes while its path is still set. The members follow in reverse order of
    // declaration, so the scratch folder is the last to go.
    ~Home() {
      store.reset();
      os::userPreferenceFile = nullptr;
    }
    std::string desktop() { return dir.at("Desk"); }
    std::string prefs() {
      std::ifstream in(dir.at("prefs"));
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    }
    zortest::ScratchDir dir;
    plat::TimerManager timers;
    std::unique_ptr<qnutil::ConfigStoreFile> store;
  };

  // Priority 90 differs from the 50 that the dialog stores with, so a later look at getPriority()
  // tells whether a value came from this helper or from the dialog.
  void setFetchDir(const char* value) { plat::Configuration::global()->set("FetchDir", value, 90); }

  // The window of a session without connections, FetchDir empty.
  struct Shown {
    // This body runs after the members are built, so the dialog is constructed before FetchDir is
    // set here. A test that changes the value afterwards calls refreshFetchChoice() itself.
    Shown() { setFetchDir(""); }
    // Being viewable is not enough: the width must also have reached 550, so a wait on this ends
    // only once the window has its size.
    bool mapped() {
      XWindowAttributes a;
      XGetWindowAttributes(toolkitDisplay, dlg.xWindow, &a);
      return a.map_state == IsViewable && a.width == 550;
    }
    // Has to stay the first member: it sets HOME, the desktop folder and the preference path that
    // must be in place when the dialog is constructed.
    Home home;
    ft::ActiveShareAutoDownloader autoDownloader{nullptr, nullptr};
    ft::FileTransferDialog dlg{&autoDownloader, nullptr, false, nullptr};
  };

  // The entries read "id:text". The selected id is added as a last element, so one comparison of
  // vectors checks both the list and the selection.
  std::vector<std::string> items(ft::FileTransferDialog& dlg) {
    std::vector<std::string> out;
    dlg.getFetchChoice()->getItemDescriptions(out);
    out.push_back(std::string("selected ") + std::to_string(dlg.getFetchChoice()->getSelectedId()));
    return out;
  }

}

TEST(FileTransferDialog, TheFetchListFollowsFetchDir) {
  txtest::inChild([] {
    Shown w;
    Home& home = w.home;
    ft::FileTransferDialog& dlg = w.dlg;
    // Ids 0 and 3 keep their meaning through the test. Id 1 is the folder in use and id 2 the
    // default folder, listed when it is not the one in use.
    const std::string ask = "0:Ask every time", other = "3:Other...";
    EXPECT_EQ((std::vector<std::string>{ask, "1:Desk", other, "selected 1"}), items(dlg));

    // With "?" no folder is in use, so Desk moves from id 1 to id 2 and id 0 is selected.
    setFetchDir("?");
    dlg.refreshFetchChoice();
    EXPECT_EQ((std::vector<std::string>{ask, "2:Desk", other, "selected 0"}), items(dlg));

    setFetchDir("/srv/in");
    dlg.refreshFetchChoice();
    EXPECT_EQ((std::vector<std::string>{ask, "1:/srv/in", "2:Desk", other, "selected 1"}), items(dlg));

    // Choosing the default folder stores the empty text at preference
    // priority, in the preference file too.
    dlg.getFetchChoice()->setSelectedId(2);
    // The handler is called by hand, and no refreshFetchChoice() follows. The list must still
    // change: /srv/in goes and Desk moves from id 2 back to id 1.
    dlg.valueChanged(dlg.getFetchChoice());
    EXPECT_EQ((std::vector<std::string>{ask, "1:Desk", other, "selected 1"}), items(dlg));
    plat::ConfigParameter* fetchDir = plat::Configuration::global()->get("FetchDir");
    EXPECT_STREQ("", fetchDir->getValueStr().get());
    EXPECT_EQ(50, fetchDir->getPriority());
    EXPECT_NE(std::string::npos, home.prefs().find("FetchDir=")) << home.prefs();

    // "Ask every time" stores "?".
    dlg.getFetchChoice()->setSelectedId(0);
    dlg.valueChanged(dlg.getFetchChoice());
    EXPECT_STREQ("?", fetchDir->getValueStr().get());
    EXPECT_NE(std::string::npos, home.prefs().find("FetchDir=?")) << home.prefs();
  });
}

TEST(FileTransferDialog, AnUnavailableFolderSaysSo) {
  txtest::inChild([] {
    Home home;
    // These two lines undo what Home has just set and must run before the dialog is made. That is
    // why the test builds its own dialog instead of using Shown, whose dialog is constructed with
    // both variables in place.
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("HOME");
    ft::ActiveShareAutoDownloader autoDownloader(nullptr, nullptr);
    setFetchDir("");
    ft::FileTransferDialog dlg(&autoDownloader, nullptr, false, nullptr);
    EXPECT_EQ((std::vector<std::string>{"0:Ask every time", "1:Download directory unavailable.", "2:",
                                        "3:Other...", "selected 1"}),
              items(dlg));
  });
}

TEST(FileTransferDialog, NotificationsReplaceTheirKindAndShowTheWindow) {
  txtest::inChild([] {
    Shown w;
    ft::FileTransferDialog& dlg = w.dlg;
    ft::FtNotifier* n = dlg.getNotifier();
    dlg.notifyFailed();
    // A weak pointer watches the pop-up without keeping it alive. A shared one would hold it, and
    // expired() could not become true.
    std::weak_ptr<ui::PopupNotification> first = n->lastFailure;
    // The finished pop-up between two failures shows that each kind has its own slot: the second
    // failure replaces the first and leaves lastFinished in place.
    dlg.notifyFinished();
    dlg.notifyFailed();
    EXPECT_TRUE(first.expired()) << "the first failure is closed";
    ASSERT_TRUE(n->lastFailure && n->lastFinished);
    // A click on the pop-up brings up the window.
    EXPECT_FALSE(n->notificationEvent(n->lastFinished.get(), ui::Notifier::Clicked));
    EXPECT_FALSE(n->lastFinished);
    // The window is mapped by the X server some time after the request, so the test waits instead
    // of looking once.
    EXPECT_TRUE(txtest::runUntil([&] { return w.mapped(); }));
    // A timed-out pop-up only goes.
    n->notificationEvent(n->lastFailure.get(), ui::Notifier::TimedOut);
    EXPECT_FALSE(n->lastFailure);
  });
}

TEST(FileTransferDialog, TheWindowShowsItsRows) {
  txtest::inChild([] {
    Shown w;
    Home& home = w.home;
    ft::FileTransferDialog& dlg = w.dlg;
    ft::DownloadsDialog* model = dlg.getDownloadsUI()->getModel();
    // The calls on the model all name the same {nullptr, 1} pair, so they describe one download.
    // At 3000 of 10000 it is still running, which keeps "Clear" disabled until downloadComplete().
    model->downloadAdded({nullptr, 1}, {"report.txt"});
    model->setRootDir({nullptr, 1}, (home.desktop() + "/").c_str());
    model->setIconPath({nullptr, 1}, (home.desktop() + "/report.txt").c_str());
    model->progress({nullptr, 1}, 3000, 10000, 1, 1);
    ASSERT_TRUE(txtest::runUntil([&] { return w.mapped(); }));
    // The running row is selected; "Clear" is disabled while nothing finished.
    EXPECT_TRUE(txtest::runUntil([&] { return txtest::pixelAt(dlg.xWindow, 300, 10) == 0x3838c8ul; }))
      << std::hex << txtest::pixelAt(dlg.xWindow, 300, 10);
    // Taken after the wait for the selection colour, so the row is already painted.
    txtest::saveScreenshot(dlg.xWindow, "file-transfer-window");
    EXPECT_FALSE(dlg.getClearButton()->isEnabled());
    model->downloadComplete({nullptr, 1});
    EXPECT_TRUE(dlg.getClearButton()->isEnabled());
    dlg.activated(dlg.getClearButton());
    EXPECT_TRUE(dlg.getDownloadsUI()->getRows().empty());
  });
}

namespace {

  // "Other..." as the fetch list's change; the chooser's directory.
  std::string openOther(ft::FileTransferDialog& dlg) {
    // Id 3 is "Other...", whatever folders stand above it in the list. The directory returned ends
    // in a slash, which the caller allows for when it compares.
    dlg.getFetchChoice()->setSelectedId(3);
    dlg.valueChanged(dlg.getFetchChoice());
    EXPECT_TRUE(txtest::runUntil([&] { return dlg.getFolderChooser()->mapped; }));
    txtest::pump();
    return dlg.getFolderChooser()->getDirectory().get();
  }

  // Ok in the chooser with path typed in its path field: its folder part,
  // which the chooser moves to, then its last name.
  void okWith(ft::FileTransferDialog& dlg, const std::string& path) {
    // For "/h/new/folder" the field gets "/h/new/" and then the whole path. A path that ends in a
    // slash gives the same text twice and so names the folder itself.
    ui::WFileDialog* chooser = dlg.getFolderChooser();
    chooser->getPathField()->setText(path.substr(0, path.rfind('/') + 1).c_str(), true);
    chooser->getPathField()->setText(path.c_str(), true);
    chooser->activated(chooser->getOkButton());
    txtest::pump();
  }

  std::string fetchDir() { return plat::Configuration::global()->get("FetchDir")->getValueStr().get(); }

}

// The chooser opens in FetchDir's nearest folder that exists; Ok takes a
// folder files can be made in, now or once made, and says why it does not
// take anything else.
TEST(FileTransferDialog, TheFolderChooserStartsWhereItCanAndOkTakesOrSaysWhyNot) {
  txtest::inChild([] {
    Shown w;
    ft::FileTransferDialog& dlg = w.dlg;
    const std::string home = w.home.dir.path();
    w.home.dir.write("notes.txt", "notes\n");
    // Mode 0300 lets the owner make files in the folder but not list it. It must still be
    // accepted, so being readable is no condition.
    mkdir((home + "/drop").c_str(), 0300);
    // Longer than a file name may be, in folders that exist.
    std::string deep = home;
    // Three names of 120 letters with their slashes add 363 characters to the path, while each
    // name stays below the usual limit of 255. Each folder is made before the next, since mkdir()
    // needs the parent.
    for (int i = 0; i < 3; i++) {
      deep += "/" + std::string(120, 'a' + i);
      mkdir(deep.c_str(), 0700);
    }
    // An empty refusal means that Ok accepts the path and FetchDir becomes taken. Otherwise the
    // error box must contain the refusal, FetchDir must stay as it was, and taken is not looked
    // at.
    struct Case {
      std::string fetchDir, startsIn, typed, taken, refusal;
    };
    // In the second row neither Desk nor sub exists, so the chooser climbs two levels to the home.
    // In the third FetchDir is a file, so it opens in the folder that holds it.
    const std::vector<Case> cases = {
      {"", home, home + "/", home, ""},
      {home + "/Desk/sub", home, home + "/new/folder", home + "/new/folder", ""},
      {home + "/notes.txt", home, home + "/notes.txt", "", "Not a directory"},
      {home, home, home + "/notes.txt/below", "", "Not a directory"},
      {home + "/drop", home + "/drop", home + "/drop/", home + "/drop", ""},
      {deep, deep, deep + "/", deep, ""},
    };
    for (const Case& c : cases) {
      dlg.setFetchDir(c.fetchDir.c_str());
      EXPECT_EQ(c.startsIn + "/", openOther(dlg)) << c.fetchDir;
      okWith(dlg, c.typed);
      tx::TXMsgBox* box = dlg.getErrorBox();
      if (c.refusal.empty()) {
        // A typed path may end in a slash, but the stored one does not: home + "/" is kept as
        // home.
        EXPECT_EQ(c.taken, fetchDir()) << c.typed;
        EXPECT_FALSE(box->mapped) << c.typed;
      } else {
        EXPECT_EQ(c.fetchDir, fetchDir()) << c.typed;
        ASSERT_TRUE(txtest::runUntil([&] { return box->mapped; })) << c.typed;
        std::string text = box->getLabel()->getText();
        EXPECT_NE(std::string::npos, text.find("Files cannot be fetched to " + c.typed)) << text;
        EXPECT_NE(std::string::npos, text.find(c.refusal)) << text;
        // The box has to be gone before the next case, since an accepted path is checked by the
        // box not being mapped.
        box->activated(box->button(0));
        ASSERT_TRUE(txtest::runUntil([&] { return !box->mapped; }));
      }
    }
  });
}
