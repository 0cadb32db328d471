// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "libs/cmisc/CModuleAboutDlg.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "lib1/os/AppInfo.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "libs/vwr/CSession.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/libs/cmisc/StubDesktop.h"

#include <X11/Xutil.h>

namespace {

  // Returns the window that w is declared transient for, which window managers keep it above, or 0
  // if it has no such hint.
  Window transientFor(TXWindow& w) {
    Window owner = 0;
    XGetTransientForHint(toolkitDisplay, w.xWindow, &owner);
    return owner;
  }

  // Claims to be on screen and hands out a window chosen by the test, so the about module has
  // another owner to pick than the session's top-level window.
  struct ShownNewConnDlg : vwr::NewConnDlg {
    bool isShown() override { return true; }
    TXWindow* getWindow() override { return window; }
    TXWindow* window = nullptr;
  };

  // One session with its window and its about module.
  struct AboutSession {
    // The members are built in declaration order, so the desktop exists before the session takes
    // its address.
    AboutSession() : window(300, 200), session(nullptr, &desktop, nullptr) {
      desktop.topLevel = &window;
      module.reset(new cmisc::CModuleAboutDlg(&session));
    }
    // The module was built on the session and goes before it.
    ~AboutSession() { module.reset(); }
    TXWindow window;
    cmisctest::StubDesktop desktop;
    vwr::CSession session;
    std::unique_ptr<cmisc::CModuleAboutDlg> module;
  };

}

TEST(CModuleAboutDlg, TheEntryShowsEachSessionsBoxAboveTheWindowOfItsDialogs) {
  txtest::inChild([] {
    os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
    AboutSession one, two;
    ASSERT_EQ(1u, one.session.f8Menu->proxy.getItems().size());
    ui::MenuProxy::Item& entry = *vwrtest::entry(one.session.f8Menu->proxy.getItems()[0]);
    EXPECT_STREQ("Abo&ut Zor Viewer...", entry.getText());
    EXPECT_TRUE(one.session.toolbar->proxy.getItems().empty());

    vwrtest::choose(&entry);
    txtest::pump();
    // Choosing the entry also asks the desktop, once, to leave full screen.
    EXPECT_EQ(1, one.desktop.exitRequests);
    EXPECT_TRUE(one.module->about->mapped);
    EXPECT_EQ(one.window.xWindow, transientFor(*one.module->about));
    // The box is created on first use: showing it in one session leaves the other without any.
    EXPECT_FALSE(two.module->about);

    // While the new-connection window is shown the box belongs to it.
    TXWindow newConn(200, 100);
    ShownNewConnDlg dlg;
    dlg.window = &newConn;
    two.session.newConnDlg = &dlg;
    two.module->showDialog();
    txtest::pump();
    EXPECT_TRUE(two.module->about->mapped);
    EXPECT_EQ(newConn.xWindow, transientFor(*two.module->about));
    // Each session has a box of its own, rather than one moved between owners.
    EXPECT_NE(one.module->about->xWindow, two.module->about->xWindow);
    // dlg is destroyed before two, so the session is given back its default dialog first.
    two.session.newConnDlg = &two.session.defaultNewConnDlg;
  });
}
