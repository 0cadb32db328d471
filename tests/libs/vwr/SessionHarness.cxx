/*
 * Implements the helpers that let a test run a real viewer session against a scripted server on
 * loopback. connectOverTcp registers a feature whose module supplies the TCP connector,
 * LiveSession ties server, session and manager together, and pumpUntil drives the dispatcher while
 * a test waits. What the session does on the way is noted in the Journal, and close reasons are
 * kept by TestModule and ReasonAlert.
 */
#include "tests/libs/vwr/SessionHarness.h"

#include "lib1/io/TcpConnector.h"
#include "libs/vwr/CConn.h"

#include "tests/support/Wait.h"

namespace vwrtest {

  bool TestModule::translateError(const plat::Exception&, rfb::ConnClose& out) {
    // An empty translation means that this module leaves the error to others.
    if (translation.empty()) return false;
    out = rfb::ConnClose(translation.c_str(), "Translated", out.reason);
    return true;
  }

  void TestModule::connectionChanged(vwr::CConn* conn, bool created) {
    journal->add(name + (created ? " connectionCreated" : " connectionGone"));
    // The reason is copied, so tests can still read it after the connection has gone.
    if (conn && !created) closes.push_back(conn->closeReason());
  }

  void TestFeature::createModule(vwr::CSession* s) {
    if (failing) throw plat::Exception("module refused");
    TestModule* m = new TestModule(s, getName(), journal);
    addModule(m, true);
    // Runs after the module is added, so the hook can configure a module that the session already
    // has.
    if (setUp) setUp(m);
  }

  bool pumpUntil(io::FdSelectManager& mgr, const std::function<bool()>& done) {
    // Each wait is bounded, so the condition is tested again even when no descriptor becomes
    // ready.
    return zortest::waitUntil(done, [&] { mgr.wait(20); });
  }

  void ReasonAlert::alert(Callback* cb) {
    const rfb::ConnClose& r = session->conn->closeReason();
    reasons.push_back(r.reason);
    messages.push_back(r.message);
    // Comes last, so the reference into the connection is not used once the session goes on
    // closing.
    cb->alertDone();
  }

  LiveSession::LiveSession(const char* version) : LiveSession(config(version)) {}

  LiveSession::LiveSession(const zortest::ServerConfig& config)
    : server(config), owner(&journal), session(&owner, nullptr, nullptr),
      none(&session.secTypeFactories, nullptr) {
    connectOverTcp(mgr, journal, session, alert, server.port());
  }

  void connectOverTcp(vwr::CFeatureMgr& mgr, Journal& journal, vwr::CSession& session,
                      ReasonAlert& alert, int port) {
    TestFeature* tcp = new TestFeature("TcpConnect", &mgr, &journal);
    // The port is captured by value, as both lambdas run after this function has returned.
    tcp->setUp = [port](TestModule* m) {
      m->makeConnector = [port] { return new io::TcpConnector("127.0.0.1", port); };
    };
    // Enabled before the session is announced, so that the feature is already on when the manager
    // learns of the session.
    mgr.enableAll(true);
    mgr.addSession(&session, true);
    alert.session = &session;
    session.closeAlert = &alert;
    session.options.host = plat::String("127.0.0.1");
  }

  LiveSession::~LiveSession() {
    // The alert member is declared after the session and so destroyed before it; the session must
    // not keep a pointer to it.
    session.closeAlert = &session.defaultCloseAlert;
    mgr.addSession(&session, false);
  }

  zortest::ServerConfig LiveSession::config(const char* version,
                                            const std::vector<std::string>& extensions) {
    zortest::ServerConfig c;
    c.version = version;
    c.extensions = extensions;
    c.answer = zortest::UpdateAnswer::Never;
    return c;
  }

  bool LiveSession::pumpUntil(const std::function<bool()>& done) {
    // Qualified, because the member of the same name hides the free function.
    return vwrtest::pumpUntil(dispatcher, done);
  }

  ::testing::AssertionResult LiveSession::caughtUp() {
    return zortest::caughtUp(viewerSide(), serverSide(), pump());
  }

  ::testing::AssertionResult LiveSession::goesOn() {
    return zortest::goesOn(viewerSide(), serverSide(), pump());
  }

  std::function<zortest::ViewerProgress()> LiveSession::viewerSide() {
    // Evaluated at each call, since the session may have no connection at that moment; "none" then
    // stands in for its answer.
    return [this] { return zortest::ViewerProgress(session.conn ? session.conn->answerQuery() : "none\n"); };
  }

  std::function<zortest::ScriptedServer::Progress()> LiveSession::serverSide() {
    return [this] { return server.progress(); };
  }

  std::function<bool(const std::function<bool()>&)> LiveSession::pump() {
    return [this](const std::function<bool()>& done) { return pumpUntil(done); };
  }

  bool LiveSession::connected() {
    return pumpUntil([&] {
      return server.count(zortest::is(zortest::ClientMessage::Kind::FramebufferUpdateRequest)) > 0;
    });
  }

}
