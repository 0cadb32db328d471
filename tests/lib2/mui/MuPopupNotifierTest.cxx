/*
 * Follows pop-up notifications from notify() to the release of their handle. The fake stack places
 * each pop-up and the listeners record "name:reason" in a shared trace, where 0 is a click, 2 the
 * timeout and 3 the end of the notifier. A click only arms a timer, so the callback runs when the
 * test processes the timers. An event may hide a pop-up or end its calls, but it leaves the stack
 * only when its last handle is reset.
 */
#include "lib2/mui/MuPopupNotifier.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

  using namespace mui;

  // Stacks pop-ups from (10, 10) downwards, as the manager would.
  struct Stack : ui::PopupNotification::Stack {
    // Each pop-up sits 100 below the one before: the first at y 10, the second at 10 + 100 * 1 =
    // 110.
    void add(ui::PopupNotification* p) override {
      open.push_back(p);
      int w, h;
      p->size(&w, &h);
      p->move(10, 10 + 100 * static_cast<int>(open.size() - 1));
    }
    void remove(ui::PopupNotification* p) override {
      open.erase(std::remove(open.begin(), open.end(), p), open.end());
    }
    std::vector<ui::PopupNotification*> open;
  };

  // The reply decides what follows: with keep true later events are still delivered, with false
  // the pop-up calls no more.
  struct Listener : ui::Notifier::Callback {
    explicit Listener(std::vector<std::string>* t, std::string n) : trace(t), name(std::move(n)) {}
    bool notificationEvent(ui::PopupNotification*, int reason) override {
      trace->push_back(name + ":" + std::to_string(reason));
      return keep;
    }
    std::vector<std::string>* trace;
    std::string name;
    bool keep = false;
  };

  class MuPopupNotifierTest : public fake::Test {
  protected:
    MuPopupNotifierTest() { ui::PopupNotification::setStack(&stack); }
    // The registered pointer refers to a member, and this body runs before members are destroyed,
    // so nothing is left pointing at a dead stack.
    ~MuPopupNotifierTest() override { ui::PopupNotification::setStack(nullptr); }
    static MuPopupNotification* popup(const ui::Notifier::Notification& n) {
      return static_cast<MuPopupNotification*>(n.get());
    }
    Stack stack;
    std::vector<std::string> trace;
  };

  TEST_F(MuPopupNotifierTest, PopupIsBuiltStackedAndShown) {
    MuPopupNotifier notifier("ft_logo");
    Listener l(&trace, "a");
    ui::Notifier::Notification n = notifier.notify("Done", 0, &l);
    MuDialog* d = popup(n)->getDialog();
    EXPECT_STREQ("notification", d->getName());
    EXPECT_EQ(0x4e0u, d->getDialogFlags());
    EXPECT_EQ(0, d->bodyMargin());
    EXPECT_EQ(320, d->getSize().width);
    EXPECT_TRUE(d->isShown());
    EXPECT_EQ(MuPoint(10, 10), d->getPosition());
    auto* logo = static_cast<MuImage*>(d->findChild("frame.vertLayout.layout.logo"));
    ASSERT_NE(nullptr, logo);
    EXPECT_STREQ("ft_logo", logo->getImageName());
    auto* text = d->findChild("frame.vertLayout.layout.textFrame.text");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("Done", text->getLabel());
    EXPECT_EQ(-1, timers.msUntilNext());  // timeout 0 never times out
    n.reset();
    EXPECT_TRUE(stack.open.empty());
  }

  TEST_F(MuPopupNotifierTest, ClicksArriveFromTheLoop) {
    MuPopupNotifier notifier("logo");
    Listener l(&trace, "a");
    l.keep = true;
    ui::Notifier::Notification n = notifier.notify("text", 0, &l);
    MuDialog* d = popup(n)->getDialog();
    ASSERT_EQ(popup(n), d->clickCallback);
    // Accepting the click is not yet telling the listener: the trace stays empty until the timers
    // run.
    EXPECT_TRUE(d->clickCallback->clicked(d));
    EXPECT_TRUE(trace.empty());
    timers.processTimers();
    EXPECT_EQ(std::vector<std::string>{"a:0"}, trace);
    l.keep = false;
    // This click is still delivered and answered with false, so the one after it adds nothing and
    // the trace stops at two entries.
    d->clickCallback->clicked(d);
    timers.processTimers();
    d->clickCallback->clicked(d);
    timers.processTimers();
    EXPECT_EQ((std::vector<std::string>{"a:0", "a:0"}), trace);  // false ends the calls
  }

  TEST_F(MuPopupNotifierTest, TimeoutTellsReasonTwoOnce) {
    MuPopupNotifier notifier("logo");
    Listener l(&trace, "a");
    ui::Notifier::Notification n = notifier.notify("text", 4000, &l);
    // The bound is well under 4000 because some time has passed since the timer was started.
    EXPECT_GT(timers.msUntilNext(), 3000);
    popup(n)->timerExpired(nullptr);  // any timer but the click timer is the timeout
    EXPECT_EQ(std::vector<std::string>{"a:2"}, trace);
    EXPECT_TRUE(popup(n)->getDialog()->isShown());  // stays until the handle goes
  }

  TEST_F(MuPopupNotifierTest, CallbackMayDropTheLastHandle) {
    MuPopupNotifier notifier("logo");
    // Resets the only handle from inside the event, so the pop-up goes away while its own timer
    // call is still running. The true returned afterwards must not make that call touch it again.
    struct Dropper : ui::Notifier::Callback {
      bool notificationEvent(ui::PopupNotification*, int) override {
        handle.reset();
        return true;
      }
      ui::Notifier::Notification handle;
    } dropper;
    dropper.handle = notifier.notify("text", 0, &dropper);
    MuDialog* d = popup(dropper.handle)->getDialog();
    d->clickCallback->clicked(d);
    timers.processTimers();
    EXPECT_FALSE(dropper.handle);
    EXPECT_TRUE(stack.open.empty());
  }

  TEST_F(MuPopupNotifierTest, DestroyedNotifierCancelsOldestFirst) {
    Listener a(&trace, "a"), b(&trace, "b");
    // Declared outside the block, so the handles outlive the notifier and the pop-ups can be
    // examined after it is gone.
    ui::Notifier::Notification first, second;
    {
      MuPopupNotifier notifier("logo");
      first = notifier.notify("one", 0, &a);
      second = notifier.notify("two", 0, &b);
      EXPECT_EQ(MuPoint(10, 110), popup(second)->getDialog()->getPosition());
    }
    EXPECT_EQ((std::vector<std::string>{"a:3", "b:3"}), trace);
    EXPECT_FALSE(popup(first)->getDialog()->isShown());
    // Cancelled pop-ups are hidden but keep their places in the stack until the handles go.
    // Resetting those reports nothing more, so the trace stays at two.
    EXPECT_EQ(2u, stack.open.size());
    first.reset();
    second.reset();
    EXPECT_TRUE(stack.open.empty());
    EXPECT_EQ(2u, trace.size());
  }

}
