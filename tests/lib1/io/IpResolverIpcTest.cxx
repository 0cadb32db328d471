/*
 * Tests a resolver that passes name lookups to a server over a socket, with the test playing the
 * server. resolve() answers a numeric host by itself and writes a request for any other valid
 * name; reply bytes put into the peer end are read while the manager is waited on and end in the
 * caller's callback. Replies carry no request id, so they belong to the requests in sending order,
 * and a script has to answer in that order.
 */
#include "lib1/io/IpResolverIpc.h"

#include "lib1/io/FdIo.h"
#include "lib1/io/SocketUtil.h"

#include "tests/lib1/io/FakeLookup.h"
#include "tests/support/LogCapture.h"
#include "tests/lib1/io/Loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <vector>

using zortest::LogCapture;

namespace {

  // A resolver whose server is the test: the other end of a socket pair.
  struct ScriptedResolver : io::IpResolverIpc {
    // A test that closes peer itself sets it to -1, so the descriptor is not closed a second time
    // here.
    ~ScriptedResolver() override { if (peer >= 0) close(peer); }
    void launchServer() override {
      // Counted before the possible throw, so a failed launch counts as well.
      launches++;
      if (failLaunch) throw plat::Exception("no server here");
      int fds[2];
      io::createSocketPair(fds);
      peer = fds[1];
      // Reports this end to the channel as a finished connection, so a request can be written
      // without waiting for a real server.
      channel.ioConnected(new io::FdIo(fds[0], true));
    }
    // Everything the resolver has sent so far.
    std::string received() {
      std::string out;
      char buf[512];
      // Without O_NONBLOCK the loop would hang once everything is read; with it, read() returns -1
      // and ends the loop.
      fcntl(peer, F_SETFL, O_NONBLOCK);
      ssize_t n;
      while ((n = read(peer, buf, sizeof(buf))) > 0) out.append(buf, n);
      return out;
    }
    void send(const std::string& bytes) {
      // A short write would leave part of a frame behind and spoil the replies after it, so the
      // full count is required.
      ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(peer, bytes.data(), bytes.size()));
    }
    int peer = -1;
    int launches = 0;
    bool failLaunch = false;
  };

  // One callback, copied into plain values that outlast the call. Success fills addresses; failure
  // fills error and type, and code only for a GetAddrInfoException.
  struct Answer {
    std::vector<std::string> addresses;
    std::string error, type;
    int code = 0;
  };

  struct Callback : io::IpResolver::Callback {
    void resolved(io::IpResolver*, const io::IpInfoList& list) override {
      Answer a;
      for (const io::IpInfo& i : list) a.addresses.push_back(i.endpointText());
      answers.push_back(a);
      // A test sets inside around its resolve() calls, so this catches a callback made before
      // resolve() has returned.
      if (inside) calledInside = true;
    }
    void resolveFailed(io::IpResolver*, const plat::Exception& e) override {
      Answer a;
      a.error = e.str();
      a.type = e.typeName();
      if (auto g = dynamic_cast<const io::GetAddrInfoException*>(&e)) a.code = g->code;
      answers.push_back(a);
      if (inside) calledInside = true;
    }
    std::vector<Answer> answers;
    bool inside = false, calledInside = false;
  };

  // One framed "IpResolveResult" with the given fields.
  std::string result(const std::string& fields) {
    // The name goes out behind a one-byte length: 0x0f is 15, the length of "IpResolveResult".
    std::string payload = std::string(1, '\x0f') + "IpResolveResult" + fields;
    std::string frame;
    // The frame starts with the payload length in two bytes, high byte first, with the top bit
    // set. 37 bytes give 80 25. Payloads must stay below 0x8000 bytes, or the length would run
    // into that bit.
    frame += static_cast<char>(0x80 | (payload.size() >> 8));
    frame += static_cast<char>(payload.size() & 0xff);
    return frame + payload;
  }

  std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

  std::string addressResult(const char* host, int port) {
    io::IpInfo a = io::IpInfo::parseNumeric(host, port);
    std::string bytes(reinterpret_cast<const char*>(a.sockaddr()), a.len());
    // Status 0, a count of one address, the address length, then the sockaddr bytes as this
    // machine lays them out.
    return result(std::string(1, '\0') + be16(1) + be16(a.len()) + bytes);
  }

  std::string textResult(char status, const std::string& code, const std::string& text) {
    // The text length is a single byte, so a text may have at most 255 bytes. code is empty for
    // status 1 and four bytes, high byte first, for the others used here.
    return result(std::string(1, status) + code + static_cast<char>(text.size()) + text);
  }

  class IpResolverIpcTest : public testing::Test {
  protected:
    IpResolverIpcTest() : mgr(true) {}
    // Several passes leave room for work that needs more than one, and for an unwanted extra
    // callback to show up.
    void run() { for (int i = 0; i < 5; i++) mgr.wait(1); }
    // Declared before the resolver, so it exists when the resolver is built and is destroyed after
    // it.
    io::FdSelectManager mgr;
    ScriptedResolver resolver;
    Callback cb;
  };

  TEST_F(IpResolverIpcTest, NumericHostsAnsweredWithoutServer) {
    cb.inside = true;
    // The family asked for does not match the host in either call; a numeric host is answered as
    // written all the same.
    resolver.resolve(&cb, "127.0.0.1", 5900, AF_INET6);
    resolver.resolve(&cb, "[::1]", 22, AF_INET);
    cb.inside = false;
    EXPECT_EQ(0u, cb.answers.size());
    // Both requests already count as answered, although their callbacks run only in a later pass.
    EXPECT_EQ(0, resolver.pendingCount());
    EXPECT_EQ(2, resolver.answeredCount());
    run();
    EXPECT_FALSE(cb.calledInside);
    ASSERT_EQ(2u, cb.answers.size());
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1::5900"}, cb.answers[0].addresses);
    EXPECT_EQ(std::vector<std::string>{"[::1]::22"}, cb.answers[1].addresses);
    EXPECT_EQ(0, resolver.launches);
  }

  TEST_F(IpResolverIpcTest, RequestWireFormAndReplies) {
    resolver.resolve(&cb, "abc", 5900, 0);
    EXPECT_EQ(1, resolver.launches);
    EXPECT_EQ(1, resolver.pendingCount());
    // 0x16 announces 22 bytes: 10 for the name with its length, 4 for "abc" with its length, 4 for
    // the port (5900 is 0x170C) and 4 for the family.
    const unsigned char expected[] = {0x80, 0x16, 0x09, 'I', 'p', 'R', 'e', 's', 'o', 'l', 'v', 'e',
                                      0x03, 'a', 'b', 'c', 0x00, 0x00, 0x17, 0x0C, 0, 0, 0, 0};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), sizeof(expected)), resolver.received());

    resolver.resolve(&cb, "def", 1, 0);
    resolver.resolve(&cb, "ghi", 1, 0);
    resolver.resolve(&cb, "jkl", 1, 0);
    EXPECT_EQ(1, resolver.launches);
    EXPECT_EQ(4, resolver.pendingCount());

    // The first reply arrives in two pieces: the reader starts again.
    std::string first = addressResult("192.0.2.7", 5900);
    // With a 16-byte IPv4 sockaddr, byte 22 is the first half of the two-byte address length, so
    // the reader runs dry in the middle of a number.
    resolver.send(first.substr(0, 22));
    run();
    EXPECT_EQ(0u, cb.answers.size());
    resolver.send(first.substr(22));
    resolver.send(textResult(1, "", "lookup broke"));
    resolver.send(textResult(2, std::string("\xff\xff\xff\xfe", 4), "getaddrinfo: 'Name or service not known' (-2)"));
    // Status 7 is read in the same form as status 2, with a code before the text: ff ff ff fd is
    // -3.
    resolver.send(textResult(7, std::string("\xff\xff\xff\xfd", 4), "odd status"));
    run();
    ASSERT_EQ(4u, cb.answers.size());
    EXPECT_EQ(std::vector<std::string>{"192.0.2.7::5900"}, cb.answers[0].addresses);
    EXPECT_EQ("lookup broke", cb.answers[1].error);
    EXPECT_EQ("IpResolve", cb.answers[1].type);
    EXPECT_EQ(-2, cb.answers[2].code);
    EXPECT_EQ("getaddrinfo: 'Name or service not known' (-2)", cb.answers[2].error);
    EXPECT_EQ("GetAddrInfo", cb.answers[2].type);
    EXPECT_EQ(-3, cb.answers[3].code);
    EXPECT_EQ(0, resolver.pendingCount());
  }

  TEST_F(IpResolverIpcTest, CancelledRequestsReplyIsDropped) {
    Callback other;
    resolver.resolve(&cb, "first", 1, 0);
    resolver.resolve(&other, "second", 1, 0);
    resolver.resolve(&cb, "127.0.0.1", 1, 0);
    // Drops the waiting request as well as the numeric answer not yet delivered. The server still
    // replies to "first", and that reply has to be used up silently, or "second" would receive
    // 192.0.2.1.
    resolver.cancel(&cb);
    resolver.cancel(&cb);  // no requests left: no error
    resolver.send(addressResult("192.0.2.1", 1));
    resolver.send(addressResult("192.0.2.2", 1));
    run();
    EXPECT_EQ(0u, cb.answers.size());
    ASSERT_EQ(1u, other.answers.size());
    EXPECT_EQ(std::vector<std::string>{"192.0.2.2::1"}, other.answers[0].addresses);
  }

  TEST_F(IpResolverIpcTest, LostServerFailsEachPendingRequestOnce) {
    Callback other;
    resolver.resolve(&cb, "first", 1, 0);
    resolver.resolve(&other, "second", 1, 0);
    close(resolver.peer);
    resolver.peer = -1;
    run();
    // Both callbacks hear of the failure, though only one connection was lost, and a count of 1
    // rules out a repeated report.
    for (Callback* c : {&cb, &other}) {
      ASSERT_EQ(1u, c->answers.size());
      EXPECT_EQ("Comms failure to IpResolveServer", c->answers[0].error);
      EXPECT_EQ("IpResolve", c->answers[0].type);
    }
    // The next name launches a server again.
    resolver.resolve(&cb, "third", 1, 0);
    EXPECT_EQ(2, resolver.launches);
  }

  TEST_F(IpResolverIpcTest, BadReplyEndsTheConnection) {
    resolver.resolve(&cb, "first", 1, 0);
    // The frame and its fields are well formed, so the refusal comes from the address: family 0 is
    // neither IPv4 nor IPv6.
    resolver.send(result(std::string(1, '\0') + be16(1) + be16(20) + std::string(20, '\0')));
    run();
    ASSERT_EQ(1u, cb.answers.size());
    EXPECT_EQ("Comms failure to IpResolveServer", cb.answers[0].error);
  }

  TEST_F(IpResolverIpcTest, LaunchFailureFailsRequestsLater) {
    LogCapture log("IpResolverIpc");
    resolver.failLaunch = true;
    cb.inside = true;
    resolver.resolve(&cb, "first", 1, 0);
    resolver.resolve(&cb, "second", 1, 0);
    cb.inside = false;
    EXPECT_EQ(1, resolver.launches);  // the second waits for the first's failure
    run();
    EXPECT_FALSE(cb.calledInside);
    ASSERT_EQ(2u, cb.answers.size());
    EXPECT_EQ("Comms failure to IpResolveServer", cb.answers[1].error);
    EXPECT_TRUE(log.has("Failed to launch IpResolveServer: no server here", 0));
    EXPECT_TRUE(log.has("Comms failure to IpResolveServer", 100));
  }

  TEST_F(IpResolverIpcTest, OverlongHostNameIsRefusedNotCut) {
    // The host length travels in one byte, so 255 is the longest that fits; 256 would go out as 0.
    std::string longName(256, 'a');
    resolver.resolve(&cb, longName.c_str(), 1, 0);
    resolver.resolve(&cb, std::string(255, 'b').c_str(), 1, 0);
    run();
    EXPECT_EQ(1, resolver.launches);  // only the 255-byte name was sent
    std::string sent = resolver.received();
    // No other part of a request contains "aaa", so its absence shows that not even a shortened
    // form of the long name was written.
    EXPECT_EQ(std::string::npos, sent.find("aaa"));
    EXPECT_NE(std::string::npos, sent.find(std::string(255, 'b')));
    // The test never replies to the 255-byte name, so the only answer is the refusal.
    ASSERT_EQ(1u, cb.answers.size());
    EXPECT_EQ("Invalid endpoint", cb.answers[0].error);
    EXPECT_EQ("EndpointInvalid", cb.answers[0].type);
  }

}
