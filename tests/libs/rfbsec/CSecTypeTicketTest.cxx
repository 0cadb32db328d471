/*
 * Exercises the ticket security types, which carry a ticket taken from a binary parameter. The
 * factory registers its numbers only when a ticket is set, and the constructor of the security
 * type walks through the ticket's structure and refuses one that doesn't fit exactly. The loopback
 * test then hands the same ticket to client and server and completes a session with each number.
 */
#include "libs/rfbsec/CSecTypeTicket.h"

#include "tests/libs/rfbsec/SecLoopback.h"

#include <gtest/gtest.h>

using namespace rfbsectest;
using Kind = zortest::ClientMessage::Kind;

namespace {

  struct TicketValue : ParamValue {
    explicit TicketValue(const Bytes& value) : ParamValue(rfbsec::ticket, value) {}
  };

  // An empty string, eight bytes, an empty name that ends the fields, and a two-byte length of
  // zero: 1 + 8 + 1 + 2 = 12 bytes.
  const Bytes shortest = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0};

  // The same layout with its variable parts filled: one field called "name" with a four-byte
  // length and three bytes of data, then the empty name, then two closing bytes.
  Bytes withField() {
    return zortest::WireWriter().string8("head").bytes(Bytes(8, 9)).string8("name")
      .u32(3).bytes({1, 2, 3}).u8(0).u16(2).bytes({5, 6}).take();
  }

  TEST(CSecTypeTicket, StructureCheckedAtCreation) {
    // One byte too many here and one too few below: the second cuts the closing length in half.
    // The structure has to end exactly where the value does.
    Bytes trailing = shortest;
    trailing.push_back(0);
    struct Case {
      Bytes value;
      bool valid;
    } cases[] = {
      {shortest, true},
      {withField(), true},
      {trailing, false},
      {Bytes(shortest.begin(), shortest.end() - 1), false},
      {{}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(zortest::hexText(c.value));
      TicketValue value(c.value);
      MemConnection conn;
      TestKeyGetter keys(true);
      TestVerifier verifier(true);
      // Every defect gives the same message, so the text does not tell which part was wrong.
      EXPECT_EQ(c.valid ? "accepted" : "The supplied ticket is invalid",
                errorOf([&] { rfbsec::CSecTypeTicket t(9, &conn, &keys, &verifier); }));
    }
  }

  TEST(CSecTypeTicketFactory, RegistersOnlyWithATicket) {
    TestKeyGetter keys(true);
    TestVerifier verifier(true);
    std::vector<uint32_t> types;
    {
      rfbsec::CSecTypeFactoryMgr manager;
      rfbsec::CSecTypeTicketFactory factory(&manager, &keys, &verifier);
      manager.listTypes(types);
      EXPECT_TRUE(types.empty());
    }
    // Set before the factories below, because the value is looked for while a factory is being
    // built.
    TicketValue value(shortest);
    rfbsec::CSecTypeFactoryMgr manager;
    EXPECT_THROW(rfbsec::CSecTypeTicketFactory(&manager, &keys, nullptr), rfb::BadIdException);
    rfbsec::CSecTypeTicketFactory factory(&manager, &keys, &verifier);
    manager.listTypes(types);
    EXPECT_EQ((std::vector<uint32_t>{9, 10}), types);
  }

  TEST(CSecTypeTicketLoopback, BothNumbersCarryTheTicket) {
    for (uint8_t type : {zortest::kSecTicket, zortest::kSecTicketne}) {
      SCOPED_TRACE(type);
      TicketValue value(withField());
      zortest::ServerConfig config = secConfig("RFB 004.001\n", type);
      // The server needs the same bytes that the client takes from its parameter.
      config.ticket = withField();
      SecLoopback run(config);
      rfbsec::CSecTypeTicketFactory factory(&run.client.cb.secTypeFactories, &run.keys,
                                            &run.verifier);
      rdr::InStream* plainIn = run.client.conn.getInStream();
      ASSERT_TRUE(run.client.handshake()) << run.client.conn.closeReason().message;
      auto auth = run.server.waitFor(zortest::is(Kind::AuthResponse));
      ASSERT_TRUE(auth.has_value());
      EXPECT_TRUE(auth->flag);
      // Number by number, the ne type goes back to the plain input stream and the other one does
      // not.
      EXPECT_EQ(type == zortest::kSecTicketne, run.client.conn.getInStream() == plainIn);
      run.server.sendBell();
      ASSERT_TRUE(run.client.runUntil("bell"));
    }
  }

}
