// The replies of a SOCKS5 or HTTP CONNECT proxy, which is as untrusted as
// a server. Input: a flags byte (bit 0: SOCKS5, else HTTP CONNECT; bit 1:
// the user name and password are stored, else a prompt asks for them;
// bits 2-3: the target, a name, an IPv4 or an IPv6 address; bit 4: the
// prompt answers once the next record has been read, else at once), then records
// of what the proxy sends: each is fed and the connector's handshake run
// until it waits, opens the tunnel or fails. Whatever follows the reply in
// the tunnel is read as the viewer would read its server. A proxy that
// ends the connection after a challenge makes the connector dial again:
// the records after it arrive on the new connection.

#include "lib1/io/Io.h"
#include "lib1/os/AppInfo.h"
#include "lib1/io/IoConnector.h"
#include "lib1/io/ProxyPasswdPrompt.h"
#include "lib1/io/Socks5Connector.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/TimerManager.h"
#include "lib1/rdr/InStream.h"
#include "lib2/http/HttpConnectConnector.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/MemIo.h"

#include <memory>
#include <vector>


namespace {

  struct Receiver : io::IoConnected {
    ~Receiver() override { delete tunnel; }
    void connected(io::IoConnector*, io::Io* io) override { tunnel = io; }
    void connectFailed(io::IoConnector*, const plat::Exception&) override { failed = true; }
    io::Io* tunnel = nullptr;
    bool failed = false;
  };

  // Answers at once, or once the next record has been read (the user
  // typing while the proxy waits).
  struct Prompt : io::ProxyPasswdPrompt {
    explicit Prompt(bool later) : later(later) {}
    void getUserPasswd(bool, bool, const char*, Callback* cb) override {
      if (later) pending = cb;
      else cb->passwordEntered("user", "pass");
    }
    void answer() {
      Callback* cb = pending;
      pending = nullptr;
      if (cb) cb->passwordEntered("user", "pass");
    }
    bool later;
    Callback* pending = nullptr;
  };

  // The handshake starts at once, not from the dispatcher's timer; a
  // connector that dials the proxy again is handed a fresh connection
  // instead, on which the next records arrive.
  template <class C> struct Started : C {
    Started(const char* host, io::Io* proxy, io::ProxyPasswdPrompt* prompt)
      : C(host, 5900, "127.0.0.1:1", proxy, prompt) {}
    void begin(io::IoConnected* r) {
      C::startConnect(r);
      C::start();
    }
    void startConnect(io::IoConnected*) override { redialled = true; }
    // The dispatcher reports the proxy readable only while the connector
    // holds it.
    bool holds(io::Io* proxy) const { return this->proxyIo == proxy; }
    bool redialled = false;
  };

  // The connection to the proxy: the connector's wish to read and its
  // requests for another readable report, as the dispatcher keeps them.
  struct ProxyIo : zortest::MemIo {
    ProxyIo() : MemIo(zorfuzz::ringSize) {}
    void setHandler(io::IoHandler* h, bool wantRead) override { reading = h && wantRead; }
    void markReadable() override { marked = true; }
    bool reading = false;
    bool marked = false;
  };

  const char* const targets[] = {"server.example", "192.0.2.7", "2001:db8::7", "server.example"};

  template <class C> void run(zorfuzz::FuzzInput& in, unsigned flags) {
    // Outlive the connector, which shuts the latest down as it goes.
    std::vector<std::unique_ptr<ProxyIo>> connections;
    connections.emplace_back(new ProxyIo);
    Prompt prompt(flags & 16);
    Receiver receiver;
    Started<C> connector(targets[(flags >> 2) & 3], connections.back().get(), &prompt);
    if (flags & 2) connector.setUserPasswd("user", "pass");
    connector.begin(&receiver);
    // The dispatcher's reports while the connector holds the proxy and
    // wants to read, for as long as it asks for more.
    auto readable = [&](ProxyIo* proxy) {
      for (int i = 0; i < 64 && proxy->marked && proxy->reading && connector.holds(proxy); i++) {
        proxy->marked = false;
        connector.ioReadable(proxy);
      }
    };
    while (!in.empty() && !receiver.failed) {
      ProxyIo* proxy = connections.back().get();
      bool asked = prompt.pending;
      proxy->feed(in.record());
      if (receiver.tunnel) {
        rdr::InStream* tunnel = receiver.tunnel->inStream;
        while (tunnel->check(false, 1)) tunnel->skip(tunnel->avail());
      } else {
        proxy->marked = true;
        readable(proxy);
        if (asked) prompt.answer();
        readable(proxy);
      }
      proxy->takeOutput();
      if (connector.redialled && connections.size() < 4) {
        connector.redialled = false;
        connections.emplace_back(new ProxyIo);
        connector.connected(nullptr, connections.back().get());
      }
    }
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  // The request's user agent names the program, as start-up sets it.
  static bool named = (os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr), true);
  (void)named;
  // The thread's timers, as the viewer's loop has them; none fires here.
  static plat::TimerManager timers;
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  unsigned flags = in.byte();
  if (flags & 1) run<io::Socks5Connector>(in, flags);
  else run<http::HttpConnectConnector>(in, flags);
  return 0;
}
