// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXDialog.h"

#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/time.h>
#include <vector>

using txtest::Call;
using txtest::inChild;

namespace {

// A dialog that starts its timers as it is shown.
struct Dialog : tx::TXDialog {
  explicit Dialog(bool centre = false) : tx::TXDialog(nullptr, "dialog", centre) {}
  void initDialog() override {
    if (onShow) onShow();
  }
  std::function<void()> onShow;
};

} // namespace

TEST(TXDialog, TimersOfTheProgramWaitForAModalDialog)
{
  inChild([] {
    plat::TimerManager timers;
    std::vector<std::string> order;
    Call outer([&] { order.push_back("outer"); });
    plat::Timer outerTimer(&outer);
    outerTimer.start(0);  // due before the dialog even shows

    // The dialog's repeating timer ends it on its third tick; only a
    // dialog whose timers stopped would reach the deadline.
    Dialog dialog;
    int ticks = 0;
    Call tick([&] {
      if (++ticks == 3) {
        order.push_back("end");
        dialog.endDialog(true);
      }
    }, true);
    plat::Timer repeating(&tick);
    Call giveUp([&] { order.push_back("deadline"); dialog.endDialog(false); });
    plat::Timer deadline(&giveUp);
    dialog.onShow = [&] {
      repeating.start(5);
      deadline.start(30000);
    };
    EXPECT_TRUE(dialog.runModal());
    order.push_back("returned");
    EXPECT_EQ(3, ticks);
    EXPECT_FALSE(repeating.isRunning());
    EXPECT_FALSE(deadline.isRunning());
    EXPECT_TRUE(outerTimer.isRunning());
    txtest::runUntil([&] { return !outerTimer.isRunning(); });
    EXPECT_EQ(order, (std::vector<std::string>{"end", "returned", "outer"}));
  });
}

TEST(TXDialog, TheWindowManagersCloseEndsItWithFalse)
{
  inChild([] {
    plat::TimerManager timers;
    Dialog dialog;
    bool notified = false, told = true;
    struct Told : tx::TXDialog::Callback {
      std::function<void(bool)> f;
      void dialogDone(tx::TXDialog*, bool r) override { f(r); }
    } callback;
    callback.f = [&](bool r) { notified = true; told = r; };
    dialog.callback = &callback;
    Call close([&] { txtest::sendDeleteWindow(dialog.xWindow); });
    plat::Timer closer(&close);
    dialog.onShow = [&] { closer.start(20); };
    EXPECT_FALSE(dialog.runModal());
    EXPECT_TRUE(notified);
    EXPECT_FALSE(told);
    EXPECT_FALSE(dialog.mapped);
    EXPECT_TRUE(modalWindows.empty());
  });
}

TEST(TXDialog, SignalsNeitherEndNorLengthenTheWait)
{
  inChild([] {
    plat::TimerManager timers;
    struct sigaction action{};
    action.sa_handler = [](int) {};
    sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: select fails with EINTR
    struct itimerval every{{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &every, nullptr);

    Dialog dialog;
    Call end([&] { dialog.endDialog(true); });
    plat::Timer ender(&end);
    dialog.onShow = [&] { ender.start(300); };
    int64_t start = plat::monotonicTime();
    EXPECT_TRUE(dialog.runModal());
    int64_t ms = (plat::monotonicTime() - start) / plat::ticksPerMs;
    struct itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    EXPECT_GE(ms, 300);
    // A wait that began anew at each signal would never end; the limit
    // leaves room for a busy machine.
    EXPECT_LT(ms, 10000);
  });
}

// Nothing but the display could end a dialog whose display has died: its
// loop ends, or it would spin on the dead connection for good.
TEST(TXDialog, ALostDisplayEndsTheLoop)
{
  zortest::Xvfb xvfb;
  pid_t server = xvfb.pid();
  inChild(xvfb.display(), [server] {
    plat::TimerManager timers;
    Dialog dialog;
    Call killServer([&] { kill(server, SIGKILL); });
    plat::Timer killer(&killServer);
    bool gaveUp = false;
    Call giveUp([&] { gaveUp = true; dialog.endDialog(true); });
    plat::Timer deadline(&giveUp);
    dialog.onShow = [&] {
      killer.start(0);
      deadline.start(static_cast<int>(zortest::kEventDeadline.count()));
    };
    EXPECT_FALSE(dialog.runModal());
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(displayLost());
  });
}

TEST(TXDialog, ACentredDialogMovesBackToTheMiddleWhenResized)
{
  inChild([] {
    plat::TimerManager timers;
    Dialog centred(true), kept(false);
    centred.resize(200, 100);
    EXPECT_EQ(centred.rootPosition(), rfb::Point((1024 - 200 - 10) / 2, (768 - 100 - 30) / 2));
    kept.resize(200, 100);
    EXPECT_EQ(kept.rootPosition(), rfb::Point(0, 0));
  });
}
