/*
 * Checks which texts the numeric filter of an edit field lets through and what the field writes
 * into its state text. The filter judges the whole text, so it has to accept some unfinished input
 * as well.
 */
#include "lib2/mui/MuEdit.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

  using namespace mui;

  class MuEditTest : public fake::Test {};

  TEST_F(MuEditTest, NumericFilter) {
    fake::Tree t;
    fake::Edit* e = static_cast<fake::Edit*>(MuEdit::create(t.panel, "e", "E"));
    e->setNumericFilter();
    ASSERT_NE(nullptr, e->filter);
    for (const char* ok : {"", "-", "42", "+7", "-2147483648", "2147483647", "0", "+0"})
      EXPECT_TRUE(e->filter->accept(e, ok)) << ok;
    // Refused are leading zeros, a signed "-0", spaces, a lone "+" and values outside the int
    // range, even those too long for 64 bits.
    for (const char* bad : {"-0", "007", "+05", "1.5", "12a", "2147483648", "-2147483649", "+", "+-1",
                            " 1", "99999999999999999999"})
      EXPECT_FALSE(e->filter->accept(e, bad)) << bad;

    // A lone "-" is refused here, since no negative number lies between 1 and 10.
    MuEdit::NumericFilter positive(1, 10);
    EXPECT_FALSE(positive.accept(e, "-"));
    EXPECT_FALSE(positive.accept(e, "0"));
    EXPECT_TRUE(positive.accept(e, "10"));
    EXPECT_FALSE(positive.accept(e, "11"));
  }

  TEST_F(MuEditTest, StateTextHidesPasswords) {
    fake::Tree t;
    MuEdit* text = MuEdit::create(t.panel, "text", "T");
    MuEdit* secret = MuEdit::create(t.panel, "secret", "S", MuEdit::Password);
    text->setText("a\nb");
    secret->setText("hunter2");
    EXPECT_STREQ("element Edit\ntype Text\nvalue a\\nb\n", strstr(text->dumpState().str(), "element"));
    EXPECT_STREQ("element Edit\ntype Password\nvalue <hidden>\n",
                 strstr(secret->dumpState().str(), "element"));
  }

}
