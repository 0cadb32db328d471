#ifndef TESTS_LIB1_IO_PROXYHARNESS_H
#define TESTS_LIB1_IO_PROXYHARNESS_H

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/Io.h"
#include "lib1/io/ProxyError.h"
#include "lib1/io/ProxyPasswdPrompt.h"
#include "lib1/io/ProxyTcpConnector.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "tests/support/ScriptedProxy.h"
#include "tests/support/Wait.h"

#include <memory>
#include <string>
#include <vector>

// Records the one report of a proxy connector.
struct ProxyReceiver : io::IoConnected {
  ~ProxyReceiver() override { if (io) io->shutdown(false, false); }
  void connected(io::IoConnector*, io::Io* i) override {
    calls++;
    io = i;
  }
  void connectFailed(io::IoConnector*, const plat::Exception& e) override {
    calls++;
    message = e.str();
    const io::ProxyError* pe = dynamic_cast<const io::ProxyError*>(&e);
    kind = pe ? pe->kind : -1;
    hadCause = pe && pe->cause;
    userText = pe ? pe->userText("reason").get() : "";
  }
  int calls = 0;
  io::Io* io = nullptr;
  int kind = -2;
  bool hadCause = false;
  std::string message, userText;
};

// Answers at once with its credentials, or keeps the callback for later.
struct TestPrompt : io::ProxyPasswdPrompt {
  TestPrompt(const char* u, const char* p, bool now) : user(u), password(p), answerNow(now) {}
  void getUserPasswd(bool, bool, const char* name, Callback* cb) override {
    asked++;
    proxyName = name;
    callback = cb;
    if (answerNow) cb->passwordEntered(user, password);
  }
  const char* user;
  const char* password;
  bool answerNow;
  int asked = 0;
  std::string proxyName;
  Callback* callback = nullptr;
};

// Runs the dispatcher until the connector reported.
inline bool runUntilReported(io::FdSelectManager& mgr, ProxyReceiver& r) {
  return zortest::waitUntil([&] { return r.calls > 0; }, [&] { mgr.wait(10); });
}

// What the tunnel holds already or receives within a few seconds, up to n
// bytes.
inline std::string readTunnel(io::FdSelectManager& mgr, io::Io* io, size_t n) {
  std::string got;
  for (int i = 0; i < 300 && got.size() < n; i++) {
    while (got.size() < n && io->inStream->check(false, 1))
      got += static_cast<char>(io->inStream->readU8());
    if (got.size() < n) mgr.wait(10);
  }
  return got;
}

// Runs the dispatcher (which finishes closing connections) until the
// proxy has ended n scripts.
inline bool pumpUntilScripts(io::FdSelectManager& mgr, zortest::ScriptedProxy& proxy, size_t n) {
  return zortest::waitUntil([&] { return proxy.finished() >= n; }, [&] { mgr.wait(10); });
}

// One connector of type C to a scripted proxy, with its dispatcher.
template <class C> struct ProxyRun {
  explicit ProxyRun(std::vector<zortest::ScriptedProxy::Script> scripts) : proxy(std::move(scripts)) {}
  void start(const char* target, io::ProxyPasswdPrompt* prompt, const char* user = nullptr,
             const char* password = nullptr) {
    connector.reset(new C(target, 5900, proxy.endpoint().c_str(), nullptr, prompt));
    if (user || password) connector->setUserPasswd(user, password);
    connector->startConnect(&receiver);
  }
  bool finish() { return runUntilReported(mgr, receiver); }
  // Runs the dispatcher until the prompt opened, a few seconds at most.
  bool promptOpened(const TestPrompt& prompt) {
    return zortest::waitUntil([&] { return prompt.asked > 0; }, [&] { mgr.wait(10); });
  }
  // Answers a prompt that waits for the user with its credentials once it
  // opened (only once), then waits for the connector's report.
  bool answerLater(TestPrompt& prompt) {
    if (!promptOpened(prompt) || prompt.asked != 1) return false;
    prompt.callback->passwordEntered(prompt.user, prompt.password);
    return finish();
  }
  // Ends the tunnel, if any, and waits for the proxy's scripts.
  bool scriptsDone(size_t n) {
    if (receiver.io) {
      receiver.io->shutdown(false, false);
      receiver.io = nullptr;
    }
    return pumpUntilScripts(mgr, proxy, n);
  }

  io::FdSelectManager mgr{true};
  zortest::ScriptedProxy proxy;
  ProxyReceiver receiver;
  std::unique_ptr<C> connector;
};

#endif
