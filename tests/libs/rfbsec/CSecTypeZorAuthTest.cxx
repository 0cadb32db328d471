/*
 * Checks the challenge and response login with in-memory doubles for connection, verifier and
 * prompt. processMsg first needs the whole 16-byte challenge, then the verifier's verdict, then
 * the password, and only then writes its response. Either wait may end inside the call or later; a
 * later one makes processMsg return false and pauses reading meanwhile. Input during a wait is
 * refused, and destruction withdraws open requests.
 */
#include "libs/rfbsec/CSecTypeZorAuth.h"

#include "lib1/rdr/Exception.h"
#include "tests/libs/rfbsec/MemConnection.h"
#include "tests/support/ZorAuth.h"

#include <gtest/gtest.h>

using namespace rfbsectest;

namespace {

  const zortest::Challenge challenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                        0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

  // Computed by the test support code, so the class is compared with a separate implementation.
  Bytes expected(const std::string& passwd) {
    zortest::Challenge r = zortest::zorAuthResponse(challenge, passwd);
    return Bytes(r.begin(), r.end());
  }

  Bytes challengeBytes() { return Bytes(challenge.begin(), challenge.end()); }

  TEST(CSecTypeZorAuth, ResponseIsTheChallengeUnderTheFirstEightBytes) {
    // The password is cut at eight bytes, not characters: "longer than eight" becomes "longer t",
    // and in the last case the two-byte letter counts twice, leaving seven characters.
    struct Case {
      std::string passwd, keyBytes;
    } cases[] = {
      {"", ""},
      {"secret", "secret"},
      {"longer than eight", "longer t"},
      {"p\xc3\xa4sswort!", "p\xc3\xa4sswor"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.passwd);
      MemConnection conn;
      TestVerifier verifier(true);
      TestPrompt prompt(true, c.passwd);
      rfbsec::CSecTypeZorAuth zor(&conn, &prompt, &verifier);
      conn.feed(challengeBytes());
      EXPECT_TRUE(zor.processMsg());
      EXPECT_EQ(expected(c.keyBytes), conn.output());
      // Both doubles answered inside their calls, so there was nothing to pause for.
      EXPECT_TRUE(conn.pauses.empty());
      EXPECT_FALSE(prompt.askedUser);
      EXPECT_TRUE(prompt.askedPasswd);
    }
  }

  TEST(CSecTypeZorAuth, ChallengeArrivingInPiecesIsReadOnce) {
    MemConnection conn;
    TestVerifier verifier(true);
    TestPrompt prompt(true, "pw");
    rfbsec::CSecTypeZorAuth zor(&conn, &prompt, &verifier);
    Bytes all = challengeBytes();
    conn.feed(Bytes(all.begin(), all.begin() + 10));
    // Ten of sixteen bytes are too few. They must stay unread when the exception leaves, or the
    // remaining six could not complete the challenge on the next call.
    EXPECT_THROW(zor.processMsg(), rdr::BlockException);
    conn.feed(Bytes(all.begin() + 10, all.end()));
    EXPECT_TRUE(zor.processMsg());
    EXPECT_EQ(expected("pw"), conn.output());
    EXPECT_EQ(1, verifier.asked);
  }

  TEST(CSecTypeZorAuth, CheckThenPromptAnsweringLater) {
    MemConnection conn;
    TestVerifier verifier(false);
    TestPrompt prompt(false, "later");
    rfbsec::CSecTypeZorAuth zor(&conn, &prompt, &verifier);
    conn.feed(challengeBytes());
    EXPECT_FALSE(zor.processMsg());
    EXPECT_FALSE(zor.processMsg());
    EXPECT_EQ(std::vector<bool>{true}, conn.pauses);
    // The prompt must not open before the verdict, so that no password is asked for a server the
    // user may still reject.
    EXPECT_EQ(nullptr, prompt.pending);
    verifier.answer(&conn);
    EXPECT_FALSE(zor.processMsg());
    ASSERT_NE(nullptr, prompt.pending);
    prompt.answer();
    EXPECT_TRUE(zor.processMsg());
    // Two waits, each with its own pause and resume: first the check, then the prompt.
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), conn.pauses);
    EXPECT_EQ(expected("later"), conn.output());
  }

  TEST(CSecTypeZorAuth, DataWhileWaitingIsRefused) {
    MemConnection conn;
    TestVerifier verifier(true);
    TestPrompt prompt(false, "pw");
    rfbsec::CSecTypeZorAuth zor(&conn, &prompt, &verifier);
    conn.feed(challengeBytes());
    // The verifier has already answered, so this wait is for the prompt.
    EXPECT_FALSE(zor.processMsg());
    conn.feed({0});
    try {
      zor.processMsg();
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("unexpected data during auth", e.message);
    }
  }

  TEST(CSecTypeZorAuth, DestroyedWhileWaitingCancelsCheckAndPrompt) {
    MemConnection conn;
    TestVerifier verifier(false);
    TestPrompt prompt(false, "pw");
    {
      rfbsec::CSecTypeZorAuth zor(&conn, &prompt, &verifier);
      conn.feed(challengeBytes());
      zor.processMsg();
      ASSERT_NE(nullptr, verifier.pending);
    }
    EXPECT_EQ(nullptr, verifier.pending);
    EXPECT_EQ(1, verifier.cancels);
    // The prompt had not been asked yet, but is cancelled all the same. A prompt must therefore
    // accept a cancel for a callback it doesn't hold.
    EXPECT_EQ(1, prompt.cancels);
  }

}
