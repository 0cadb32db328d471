#ifndef TESTS_LIBS_RFB_V5CLIENT_H
#define TESTS_LIBS_RFB_V5CLIENT_H

#include "lib1/rdr/MemInStream.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "lib2/crypto/RsaPrivateKeyGetter.h"
#include "libs/rfb/SecVerifier.h"
#include "tests/libs/rfb/TestClient.h"
#include "tests/libs/rfbsec/MemConnection.h"
#include "tests/support/Rfb5Peer.h"
#include "tests/support/RsaTestKeys.h"

#include <functional>
#include <string>
#include <vector>

namespace rfbtest {

  using zortest::Rfb5Peer;

  inline Bytes fromHex(const char* hex) {
    std::string bytes = rsatest::fromHex(hex);
    return Bytes(bytes.begin(), bytes.end());
  }

  using rfbsectest::TestKeyGetter;

  // The text of what run throws: "[Type] message", without the type for
  // protocol errors and untyped exceptions; empty when nothing is thrown.
  inline std::string errorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (plat::Exception& e) {
      std::string type = e.typeName() ? e.typeName() : "";
      return (type.empty() || type == "ProtocolError" ? "" : "[" + type + "] ") + e.str();
    }
    return "";
  }

  // A version 5.0 client on memory against the server's end of the
  // security stage; the test registers the factories it needs and scripts
  // the server through peer.
  struct V5Client {
    explicit V5Client(int suite, const char* serverKey = zortest::rsaTestKey2048,
                      int ringSize = 1 << 20)
      : client(nullptr, ringSize), peer(suite, serverKey) {
      client.cb.suites = {static_cast<uint32_t>(suite)};
    }
    // The version exchange and the client's request: the request's body.
    Bytes start() {
      client.conn.setMaxProtocolVersion(nullptr);
      client.conn.start();
      client.feed(Bytes{'R', 'F', 'B', ' ', '0', '0', '5', '.', '0', '0', '0', '\n'});
      Bytes out = client.io.takeOutput();
      out.erase(out.begin(), out.begin() + 12);
      std::vector<Rfb5Peer::Message> m = peer.receive(out);
      peer.readRequest(m.at(0).body);
      return m.at(0).body;
    }
    // What the client has written since, as the server reads it.
    std::vector<Rfb5Peer::Message> take() { return peer.receive(client.io.takeOutput()); }
    void send(int type, const Bytes& body) { client.feed(peer.send(type, body)); }
    // RA4 through the server's key change: the client has proved its keys
    // and the server has switched too.
    void ra4Exchange() {
      start();
      send(21, peer.selection(peer.suite()));
      send(23, peer.serverKeys());
      std::vector<Rfb5Peer::Message> m = take();
      peer.readClientKeys(m.at(0).body);
      peer.readClientNonce(m.at(1).body);
      Bytes nonce = peer.serverNonce();
      peer.establish();
      send(23, nonce);
      take();
      client.feed(peer.switchKeys());
    }
    // SignOnly through the server's key change.
    void signOnlyExchange() {
      start();
      send(21, peer.selection(peer.suite()));
      peer.establish();
      send(23, peer.signature("memory:1"));
      take();
      client.feed(peer.switchKeys());
    }
    // An AuthRequest: required flag and (method, data) entries.
    void authRequest(bool required, const std::vector<std::pair<int, Bytes>>& methods) {
      WireWriter w;
      w.u8(required ? 1 : 0).u16(static_cast<unsigned>(methods.size()));
      for (const auto& m : methods)
        w.u16(static_cast<unsigned>(m.first)).u16(static_cast<unsigned>(m.second.size()))
          .bytes(m.second);
      send(6, w.take());
    }
    // An empty AuthRequest and ServerInit: the normal state.
    void toNormal() {
      authRequest(false, {});
      take();
      send(16, serverInit(64, 48, WirePixelFormat::rgb888(), "desk", false));
    }
    TestClient client;
    Rfb5Peer peer;
  };

  // Outlive the connection, whose cipher may still ask them to cancel.
  struct V5Sources {
    explicit V5Sources(const char* clientKey = zortest::rsaTestKey2048, bool keyAtOnce = true)
      : keys(keyAtOnce, clientKey) {}
    TestKeyGetter keys;
    rfbsectest::TestVerifier idCheck{true};
  };

}

#endif
