/*
 * Feeds a one-byte request code to the user and password step and checks the reply, which is the
 * user name and then the password, each behind a length byte. The code decides what the prompt is
 * asked for. While the prompt is open, reading is paused and further input is an error.
 */
#include "libs/rfbsec/CSecTypeUserPasswd.h"

#include "tests/libs/rfbsec/MemConnection.h"

#include <gtest/gtest.h>

using namespace rfbsectest;

namespace {

  TEST(CSecTypeUserPasswd, RequestCodeDecidesWhatIsSent) {
    struct Case {
      uint8_t code;
      bool asksUser, asksPasswd;
      Bytes sent;
    } cases[] = {
      {1, true, true, {4, 'u', 's', 'e', 'r', 2, 'p', 'w'}},
      {2, false, true, {0, 2, 'p', 'w'}},
      {3, true, false, {4, 'u', 's', 'e', 'r', 0}},
      {9, true, true, {4, 'u', 's', 'e', 'r', 2, 'p', 'w'}},
    };
    // Code 2 sends the user as a bare zero length, giving 0, 2, p, w. Code 9 is treated like 1.
    // TestPrompt hands over both strings whatever was asked, so an empty part shows that the step
    // drops what it did not request.
    for (const Case& c : cases) {
      SCOPED_TRACE(int(c.code));
      MemConnection conn;
      TestPrompt prompt(true, "pw");
      rfbsec::CSecTypeUserPasswd step(5, &conn, &prompt);
      conn.feed({c.code});
      EXPECT_TRUE(step.processMsg());
      EXPECT_EQ(c.asksUser, prompt.askedUser);
      EXPECT_EQ(c.asksPasswd, prompt.askedPasswd);
      EXPECT_EQ(c.sent, conn.output());
      EXPECT_EQ(5, step.id());
    }
  }

  TEST(CSecTypeUserPasswd, CodeZeroSendsNothing) {
    MemConnection conn;
    TestPrompt prompt(true, "pw");
    rfbsec::CSecTypeUserPasswd step(5, &conn, &prompt);
    conn.feed({0});
    EXPECT_TRUE(step.processMsg());
    EXPECT_TRUE(conn.output().empty());
    EXPECT_FALSE(prompt.askedPasswd);
  }

  TEST(CSecTypeUserPasswd, LaterAnswerAndDataWhileWaiting) {
    MemConnection conn;
    TestPrompt prompt(false, "pw");
    {
      rfbsec::CSecTypeUserPasswd step(5, &conn, &prompt);
      conn.feed({1});
      EXPECT_FALSE(step.processMsg());
      // The second call finds no input and simply keeps waiting; the pause is not repeated.
      EXPECT_FALSE(step.processMsg());
      prompt.answer();
      EXPECT_TRUE(step.processMsg());
      EXPECT_EQ((std::vector<bool>{true, false}), conn.pauses);
    }
    {
      rfbsec::CSecTypeUserPasswd step(5, &conn, &prompt);
      // The first call takes the 1 and opens the prompt, so the 0 is left as input that nobody
      // expects.
      conn.feed({1, 0});
      EXPECT_FALSE(step.processMsg());
      try {
        step.processMsg();
        ADD_FAILURE() << "accepted";
      } catch (const plat::Exception& e) {
        EXPECT_STREQ("unexpected data during auth", e.message);
      }
      // The error leaves the request open; it is the destructor that withdraws it.
      ASSERT_NE(nullptr, prompt.pending);
    }
    EXPECT_EQ(nullptr, prompt.pending);
  }

}
