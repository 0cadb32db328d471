/*
 * Checks that makeConnClose hands on a ConnClose with its four values intact, and turns another
 * exception into a ConnClose with reason 3 and a null text.
 */
#include "libs/rfb/ConnCallback.h"

#include <gtest/gtest.h>

namespace {

  TEST(ConnCallback, MakeConnCloseKeepsACloseAndWrapsOtherErrors) {
    rfb::ConnCallback cb;
    // Reason 17 differs from the 3 given to wrapped errors, so wrapping a close again would show.
    rfb::ConnClose original("short", "AuthFailure", 17, "the whole text");
    rfb::ConnClose copy = cb.makeConnClose(original);
    EXPECT_STREQ("short", copy.message);
    EXPECT_STREQ("AuthFailure", copy.typeName());
    EXPECT_EQ(17, copy.reason);
    EXPECT_STREQ("the whole text", copy.text);

    rfb::ConnClose wrapped = cb.makeConnClose(plat::Exception("broken pipe", "SystemException"));
    EXPECT_STREQ("broken pipe", wrapped.message);
    EXPECT_STREQ("SystemException", wrapped.typeName());
    EXPECT_EQ(3, wrapped.reason);
    EXPECT_TRUE(wrapped.text.isNull());
  }

}
