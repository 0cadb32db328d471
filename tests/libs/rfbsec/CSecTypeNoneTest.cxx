/*
 * Checks how a security type that writes nothing itself waits for the verifier. processMsg asks
 * once and returns true as soon as the verdict is in; until then it returns false with reading
 * paused.
 */
#include "libs/rfbsec/CSecTypeNone.h"

#include "tests/libs/rfbsec/MemConnection.h"

#include <gtest/gtest.h>

using namespace rfbsectest;

namespace {

  TEST(CSecTypeNone, VerifierAnsweringInsideItsCall) {
    MemConnection conn;
    TestVerifier verifier(true);
    rfbsec::CSecTypeNone none(1, &conn, &verifier);
    EXPECT_TRUE(none.processMsg());
    EXPECT_TRUE(conn.pauses.empty());
    EXPECT_EQ(1, verifier.asked);
    EXPECT_TRUE(conn.output().empty());
  }

  TEST(CSecTypeNone, VerifierAnsweringLaterPausesReading) {
    MemConnection conn;
    TestVerifier verifier(false);
    rfbsec::CSecTypeNone none(1, &conn, &verifier);
    EXPECT_FALSE(none.processMsg());
    EXPECT_EQ(std::vector<bool>{true}, conn.pauses);
    // A repeated call during the wait must not ask or pause again: asked is still 1 at the end,
    // with one pause and one resume.
    EXPECT_FALSE(none.processMsg());
    verifier.answer(&conn);
    EXPECT_EQ((std::vector<bool>{true, false}), conn.pauses);
    EXPECT_TRUE(none.processMsg());
    EXPECT_EQ(1, verifier.asked);
  }

  TEST(CSecTypeNone, DestroyedWhileTheCheckIsOpenCancelsIt) {
    MemConnection conn;
    TestVerifier verifier(false);
    {
      rfbsec::CSecTypeNone none(1, &conn, &verifier);
      none.processMsg();
      // The verifier holds a bare callback pointer, so it has to be withdrawn before the object
      // goes.
      ASSERT_NE(nullptr, verifier.pending);
    }
    EXPECT_EQ(nullptr, verifier.pending);
    EXPECT_EQ(1, verifier.cancels);
  }

}
