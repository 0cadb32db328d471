/*
 * Compares the type-specific part of the state dumps of a choice and a slider.
 */
#include "lib2/mui/MuChoice.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuChoiceTest : public fake::Test {};

  TEST_F(MuChoiceTest, StateTextsOfChoicesAndSliders) {
    fake::Tree t;
    MuChoice* c = MuChoice::create(t.panel, "c", "Pick:");
    c->setItem(2, "two");
    c->setSelected(2);
    EXPECT_STREQ("element Choice\nvalue 2\nvaluestr two\n", strstr(c->dumpState().str(), "element"));
    // Free text matches no item, so the value becomes -1. The text is x\y, and the dump writes its
    // backslash twice.
    c->setText("x\\y");
    EXPECT_STREQ("element Choice\nvalue -1\nvaluestr x\\\\y\n", strstr(c->dumpState().str(), "element"));
    MuSlider* s = MuSlider::create(t.panel, "s");
    s->setRange(-5, 5);
    s->setValue(3);
    EXPECT_STREQ("element Slider\nvalue 3\nmin -5\nmax 5\n", strstr(s->dumpState().str(), "element"));
  }

}
