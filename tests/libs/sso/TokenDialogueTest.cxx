/*
 * Tests two parts of the token dialogue: the rule that decides which server principal may be
 * contacted, and the reading of a token whose bytes arrive in pieces. For a token the order is
 * fixed: start a package, announce the length, read until complete, then step.
 */
#include "libs/sso/TokenDialogue.h"

#include "lib1/rdr/MemInStream.h"
#include "tests/libs/rfbsec/MemConnection.h"
#include "tests/libs/sso/TestPackages.h"

#include <gtest/gtest.h>

// What follows "@" is the realm and never counts as the host, so "host/desk@localhost" names the
// host "desk". An escaped slash does not separate service from host, and an empty host matches
// nothing.
TEST(TokenDialogue, OnlyTheHostServiceOfTheHostIsAPrincipalToTrust) {
  struct Case {
    const char* principal;
    const char* host;
    bool on;
  } cases[] = {
    {"host/localhost@ZOR.TEST", "localhost", true},
    {"host/LocalHost@ZOR.TEST", "localhost", true},
    {"host/localhost", "LOCALHOST", true},
    {"HOST/desk.example@R", "DESK.example", true},
    {"host/127.0.0.1@R", "127.0.0.1", true},
    {"cifs/srv.example@R", "srv.example", false},
    {"krbtgt/srv.example@R", "srv.example", false},
    {"host/srv.example/extra@R", "srv.example", false},
    {"hostx/srv.example", "srv.example", false},
    {"host/localhost.evil@R", "localhost", false},
    {"host/desk@localhost", "localhost", false},
    {"localhost@R", "localhost", false},
    {"host\\/localhost@R", "localhost", false},
    {"host/", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.on, sso::principalOnHost(c.principal, c.host)) << c.principal << " " << c.host;
}

TEST(TokenDialogue, ATokenIsReadInPartsAndOneLengthAtATime) {
  rfbsectest::MemConnection conn;
  ssotest::TestPackages packages;
  sso::TokenDialogue dialogue(&packages, &conn);
  plat::MBuf<unsigned char> first;
  dialogue.startPackage("Scripted", nullptr, first);
  dialogue.expectToken(4);
  // A second length is refused while the first token is still outstanding.
  EXPECT_THROW(dialogue.expectToken(4), plat::Exception);
  rdr::InStream* is = conn.getInStream();
  conn.feed({1, 2});
  // The two bytes already taken are kept, so two more complete the token of four.
  EXPECT_THROW(dialogue.readToken(is), rdr::BlockException);
  conn.feed({3, 4});
  EXPECT_TRUE(dialogue.readToken(is));
  plat::MBuf<unsigned char> reply;
  dialogue.step(reply);
  EXPECT_EQ(std::vector<size_t>{4}, packages.notes.steps);
  try {
    // Once the step has used up the token a new length is allowed, but zero is not.
    dialogue.expectToken(0);
    ADD_FAILURE() << "accepted";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("ByteReader::init: bad len", e.message);
  }
}
