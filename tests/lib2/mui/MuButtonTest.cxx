/*
 * Checks that a button reports its type together with its flags, takes a new or null label, and
 * describes itself in the state dump.
 */
#include "lib2/mui/MuButton.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuButtonTest : public fake::Test {};

  TEST_F(MuButtonTest, FlagsTypeAndText) {
    fake::Tree t;
    MuButton* b = MuButton::create(t.panel, "b", "B", MuButton::Image, 3);
    // The 3 passed in comes back as 3 + 16 = 19 for the Image type.
    EXPECT_EQ(19, b->getButtonFlags());
    b->setText("C");
    EXPECT_STREQ("C", b->getLabel());
    b->setText(nullptr);
    EXPECT_EQ(nullptr, b->getLabel());
    EXPECT_STREQ("element Button\ntype Image\n", strstr(b->dumpState().str(), "element"));
    EXPECT_STREQ("button", b->typeName());
  }

}
