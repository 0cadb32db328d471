// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXFocusManager.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "tests/lib2/tx/ToolkitFixture.h"

using txtest::inChild;
using txtest::pump;

namespace {

struct Child : tx::TXFocusManager::Child {
  explicit Child(TXWindow* parent) : window(50, 50, parent) {}
  bool canLoseFocus() override { return mayLose; }
  TXWindow* getFocusWindow() override { return &window; }
  TXWindow window;
  bool mayLose = true;
};

struct Chained : TXEventHandler {
  void handleEvent(TXWindow*, XEvent*) override { events++; }
  int events = 0;
};

Window xFocus()
{
  XSync(toolkitDisplay, False);
  Window w;
  int revert;
  XGetInputFocus(toolkitDisplay, &w, &revert);
  return w;
}

} // namespace

TEST(TXFocusManager, MovesTheInputFocusBetweenChildren)
{
  inChild([] {
    TXWindow top(200, 200, nullptr, 0, true);
    top.map();
    Child a(&top), b(&top);
    Chained chained;
    top.setEventHandler(&chained);
    tx::TXFocusManager manager;
    manager.setWindow(&top);
    manager.setDefaultChild(&a);
    XSync(toolkitDisplay, False);

    // Without the application focus only the current child changes.
    Window before = xFocus();
    manager.setFocusChild(&b, true);
    EXPECT_EQ(xFocus(), before);

    XSetInputFocus(toolkitDisplay, top.xWindow, RevertToParent, CurrentTime);
    pump();
    ASSERT_TRUE(appHasFocus());
    EXPECT_GT(chained.events, 0);
    manager.setFocusChild(&a, true);
    EXPECT_EQ(xFocus(), a.window.xWindow);

    a.mayLose = false;
    manager.setFocusChild(&b, true);
    EXPECT_EQ(xFocus(), a.window.xWindow);
    a.mayLose = true;
    manager.setFocusChild(&b, true);
    EXPECT_EQ(xFocus(), b.window.xWindow);
    // Giving up from a child that does not hold it changes nothing; the
    // holder giving up returns the focus to the default child.
    manager.setFocusChild(&a, false);
    EXPECT_EQ(xFocus(), b.window.xWindow);
    manager.setFocusChild(&b, false);
    EXPECT_EQ(xFocus(), a.window.xWindow);
  });
}

TEST(TXFocusManager, APopupsGrabLeavesTheFocusWhereItWas)
{
  inChild([] {
    TXWindow top(200, 200, nullptr, 0, true), popup(50, 50);
    top.map();
    Child a(&top), b(&top);
    tx::TXFocusManager manager;
    manager.setWindow(&top);
    manager.setDefaultChild(&a);
    XSetInputFocus(toolkitDisplay, top.xWindow, RevertToParent, CurrentTime);
    pump();
    ASSERT_TRUE(appHasFocus());

    // A popup's grab and ungrab as the server reports them; a child shown
    // after the popup's FocusOut and before the FocusIn that returns the
    // keyboard must still get the focus.
    struct { Window window; int type, mode; } grab[] = {
      {top.xWindow, FocusOut, NotifyGrab}, {popup.xWindow, FocusIn, NotifyGrab},
      {popup.xWindow, FocusOut, NotifyUngrab}};
    for (const auto& g : grab) {
      XEvent event{};
      event.xfocus.type = g.type;
      event.xfocus.window = g.window;
      event.xfocus.mode = g.mode;
      event.xfocus.detail = NotifyNonlinear;
      XSendEvent(toolkitDisplay, g.window, False, 0, &event);
    }
    pump();
    EXPECT_TRUE(appHasFocus());
    manager.setFocusChild(&b, true);
    EXPECT_EQ(xFocus(), b.window.xWindow);
  });
}
