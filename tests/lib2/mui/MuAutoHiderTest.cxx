/*
 * Runs a sliding panel through hiding, locking and showing, and checks what reaches the
 * application's callback and the panel's observers. Slide times of 0 let the end state be checked
 * right after each call.
 */
#include "lib2/mui/MuAutoHider.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuAutoHiderTest : public fake::Test {};

  TEST_F(MuAutoHiderTest, ForwardsToTheEngineAndTheApplication) {
    struct Told : ui::AutoHider::Callback {
      void shownChanged(bool sliding, bool shown) override {
        trace.push_back(std::to_string(sliding) + std::to_string(shown));
      }
      std::vector<std::string> trace;
    } told;
    std::unique_ptr<MuAutoHider> hider(MuAutoHider::create("chat", MuSize(200, 40), 1, 4, &told));
    MuDialog* panel = hider->dialog();
    EXPECT_STREQ("chat", panel->getName());
    EXPECT_TRUE(hider->isShown());
    hider->setShown(false, 0);
    EXPECT_FALSE(hider->isShown());
    // Each entry is the sliding digit, then the shown digit: "10" reports the slide out and "00"
    // the panel hidden and at rest.
    EXPECT_EQ((std::vector<std::string>{"10", "00"}), told.trace);
    hider->setLocked(true);
    hider->setShown(true, 0);
    EXPECT_FALSE(hider->isShown());
    hider->setLocked(false);
    hider->setSlideTime(0);
    hider->setShown(true);
    EXPECT_TRUE(hider->isShown());
    // Two entries from hiding and two from the last showing; the request made while locked added
    // none.
    EXPECT_EQ(4u, told.trace.size());

    fake::Recorder r;
    hider->addObserver(&r);
    panel->notify(panel, MuElement::Activated);
    EXPECT_EQ(std::vector<std::string>{"chat:1"}, r.own);
    hider->setBackground(MuColour{1, 2, 3});
    EXPECT_EQ(2, static_cast<fake::Dialog*>(panel)->background.green);
    EXPECT_EQ(nullptr, hider->nativeWindow());
  }

}
