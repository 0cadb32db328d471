/*
 * Tests the user name and password method of RFB 5 from the server's AuthRequest to the
 * credentials message. The client first completes a key exchange with the scripted peer, then gets
 * an AuthRequest whose two flag bytes say whether the user name and the password are wanted. The
 * prompt answers at once or later, and the messages the client wrote are read back through the
 * peer. The last test runs on the SignOnly suite, where sending depends on the transport.
 */
#include "libs/rfbsec/CAuthUserPasswd.h"

#include "libs/rfb/CProtoV5.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherSignOnly.h"
#include "tests/libs/rfb/V5Client.h"

#include <gtest/gtest.h>

using namespace rfbtest;

namespace {

  // Outlives the connection, whose method may still cancel its question.
  struct PromptSource {
    rfbsectest::TestPrompt prompt{true, "secret"};
  };

  // The order of the bases matters: V5Client, which holds the connection, is destroyed before the
  // prompt, the keys and the identity check. The factories are members, so they go before the
  // bases and while their managers still exist.
  struct Client : V5Sources, PromptSource, V5Client {
    explicit Client(int suite = 0x0202) : V5Client(suite) { client.cb.authMethods = {1}; }
    rfbsec::CCipherRA4Factory ra4{&client.cb.cipherFactories, &idCheck, &keys};
    rfbsec::CCipherSignOnlyFactory signOnly{&client.cb.cipherFactories, &idCheck};
    rfbsec::CAuthUserPasswdFactory factory{&client.cb.authFactories, &prompt};
    rfb::CProtoV5* proto() { return static_cast<rfb::CProtoV5*>(client.conn.proto()); }
    // The choice and the credentials the client sent.
    std::vector<Rfb5Peer::Message> ask(const Bytes& flags) {
      // The key change must be complete before the AuthRequest, which the peer sends under the new
      // keys. ra4Exchange has already taken the earlier output, so take returns just the reply to
      // this request.
      ra4Exchange();
      authRequest(true, {{1, flags}});
      return take();
    }
  };

}

TEST(CAuthUserPasswd, SendsBothFieldsIn512Bytes) {
  struct Case {
    Bytes flags;
    std::string user, passwd;
    bool wantUser;
    Bytes userField, passwdField;
  };
  Bytes longName(300, 'u');
  Bytes cut(longName.begin(), longName.begin() + 255);
  // A name of 300 characters is cut to 255 and a zero byte, which keeps the 256-byte field
  // terminated. Shorter values are padded with zeros.
  cut.push_back(0);
  Bytes secret{'s', 'e', 'c', 'r', 'e', 't'};
  secret.resize(256);
  Bytes user{'u', 's', 'e', 'r'};
  user.resize(256);
  const Case cases[] = {
    {{1, 1}, std::string(300, 'u'), "secret", true, cut, secret},
    {{0, 1}, "", "", false, Bytes(256, 0), Bytes(256, 0)},
    {{1, 1}, "user", "", true, user, Bytes(256, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.user.size());
    Client c;
    c.prompt.user = k.user;
    c.prompt.passwd = k.passwd;
    std::vector<Rfb5Peer::Message> m = c.ask(k.flags);
    EXPECT_EQ(k.wantUser, c.prompt.askedUser);
    EXPECT_TRUE(c.prompt.askedPasswd);
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(7, m[0].type);
    // The choice is the method number 1 in 16 bits.
    EXPECT_EQ((Bytes{0, 1}), m[0].body);
    EXPECT_EQ(24, m[1].type);
    ASSERT_EQ(512u, m[1].body.size());
    EXPECT_EQ(k.userField, Bytes(m[1].body.begin(), m[1].body.begin() + 256));
    EXPECT_EQ(k.passwdField, Bytes(m[1].body.begin() + 256, m[1].body.end()));
    EXPECT_EQ(rfb::CProtoV5::AuthRequest, c.proto()->currentSecState());
  }
}

// While the prompt is open just the choice has gone out, and the state stays AuthExchange. A
// message of type 24 from the server is refused in that state.
TEST(CAuthUserPasswd, ALaterAnswerResumesTheExchange) {
  Client c;
  c.prompt.atOnce = false;
  std::vector<Rfb5Peer::Message> m = c.ask({1, 1});
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(rfb::CProtoV5::AuthExchange, c.proto()->currentSecState());
  EXPECT_EQ("RFB protocol error: unexpected UserPasswd msg",
            errorOf([&] { c.send(24, Bytes{0}); }));
}

TEST(CAuthUserPasswd, AnsweredLaterTheCredentialsFollow) {
  Client c;
  c.prompt.atOnce = false;
  c.ask({1, 1});
  // The answer alone makes the client write the credentials; no further server message is needed.
  c.prompt.answer();
  std::vector<Rfb5Peer::Message> m = c.take();
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(24, m[0].type);
  EXPECT_EQ(rfb::CProtoV5::AuthRequest, c.proto()->currentSecState());
  c.toNormal();
  EXPECT_EQ(rfb::CConnection::stateNormal, c.client.conn.state());
}

TEST(CAuthUserPasswd, CredentialsNeverLeaveUnencrypted) {
  for (bool secureTransport : {false, true}) {
    SCOPED_TRACE(secureTransport);
    Client c(0x0101);
    if (secureTransport) c.client.io.flags.insert("secureTransport");
    c.signOnlyExchange();
    std::string error;
    error = errorOf([&] { c.authRequest(true, {{1, {1, 1}}}); });
    std::vector<Rfb5Peer::Message> m = c.take();
    if (secureTransport) {
      EXPECT_EQ("", error);
      ASSERT_EQ(2u, m.size());
      EXPECT_EQ(24, m[1].type);
    } else {
      EXPECT_EQ("[RefuseUnencrypted] The server asked for credentials over an unencrypted connection",
                error);
      // Other messages, such as the choice, may have been written before the refusal, so just type
      // 24 is ruled out.
      for (const Rfb5Peer::Message& msg : m) EXPECT_NE(24, msg.type);
    }
  }
}
