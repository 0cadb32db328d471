#ifndef TESTS_LIBS_VWR_SESSIONHARNESS_H
#define TESTS_LIBS_VWR_SESSIONHARNESS_H

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IoConnector.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfbsec/CSecTypeNone.h"

#include "tests/support/CaughtUp.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vwrtest {

  // Every call a test cares about, as one line each.
  struct Journal {
    void add(const std::string& line) { lines.push_back(line); }
    bool has(const std::string& line) const {
      for (const std::string& l : lines)
        if (l == line) return true;
      return false;
    }
    std::vector<std::string> lines;
  };

  class TestModule : public vwr::CModule {
  public:
    TestModule(vwr::CSession* s, const std::string& name, Journal* journal)
      : vwr::CModule(s), name(name), journal(journal) {}
    ~TestModule() override { journal->add(name + " deleted"); }

    bool mayClose() override {
      journal->add(name + " mayClose");
      return allowClose;
    }
    void initDone() override { journal->add(name + " initDone"); }
    void connectionStarting() override { journal->add(name + " connectionStarting"); }
    void serverListShown(bool shown) override {
      journal->add(name + (shown ? " serverListShown" : " serverListHidden"));
    }
    void connectionChanged(vwr::CConn* conn, bool created) override;
    io::IoConnector* createConnector() override {
      journal->add(name + " createConnector");
      return makeConnector ? makeConnector() : nullptr;
    }
    bool translateError(const plat::Exception& e, rfb::ConnClose& out) override;

    using vwr::CModule::addInputFilter;
    using vwr::CModule::useCloseAlert;
    using vwr::CModule::useReconnector;

    std::string name;
    Journal* journal;
    bool allowClose = true;
    std::string translation;
    std::function<io::IoConnector*()> makeConnector;
    // The reason of every connection that closed, as this module saw it.
    std::vector<rfb::ConnClose> closes;
  };

  class TestFeature : public vwr::CFeature {
  public:
    TestFeature(const char* name, vwr::CFeatureMgr* mgr, Journal* journal)
      : vwr::CFeature(name, mgr), journal(journal) {}
    void createModule(vwr::CSession* s) override;

    Journal* journal;
    bool failing = false;
    std::function<void(TestModule*)> setUp;
  };

  class TestOwner : public vwr::CSessionCallback {
  public:
    explicit TestOwner(Journal* journal) : journal(journal) {}
    void sessionEnded(vwr::CSession*) override { journal->add("sessionEnded"); }
    void sessionConnected(vwr::CSession*) override { journal->add("sessionConnected"); }
    void sessionClosing(vwr::CSession*) override { journal->add("sessionClosing"); }
    void connectionClosing(vwr::CSession*) override { journal->add("connectionClosing"); }
    void connectionDeleted(vwr::CSession*) override { journal->add("connectionDeleted"); }
    void closeRequested(vwr::CSession* s) override {
      journal->add("closeRequested");
      if (closeWhenAsked) vwr::CSessionCallback::closeRequested(s);
    }
    Journal* journal;
    // Whether closeRequested goes on as the default does.
    bool closeWhenAsked = false;
  };

  // A close alert that records the reason and acknowledges at once.
  struct ReasonAlert : vwr::CloseAlert {
    void alert(Callback* cb) override;
    vwr::CSession* session = nullptr;
    std::vector<int> reasons;
    std::vector<std::string> messages;
  };

  // Gives the session a TCP connector module ("TcpConnect") to the port on
  // loopback and the alert, and announces it to the manager.
  void connectOverTcp(vwr::CFeatureMgr& mgr, Journal& journal, vwr::CSession& session,
                      ReasonAlert& alert, int port);

  // One session with a TCP connector module ("TcpConnect") and the None
  // security type, against a scripted server that leaves update requests
  // unanswered.
  struct LiveSession : public ::testing::Test {
    explicit LiveSession(const char* version = "RFB 003.008\n");
    explicit LiveSession(const zortest::ServerConfig& config);
    ~LiveSession() override;
    // Extensions: names the server announces.
    static zortest::ServerConfig config(const char* version,
                                        const std::vector<std::string>& extensions = {});
    // Starts the session and waits until it is connected.
    void start() {
      session.start(nullptr, false);
      ASSERT_TRUE(connected());
    }
    // The session's module of class M, or null.
    template <class M> M* moduleOf() {
      for (vwr::CModule* m : session.modules)
        if (M* found = dynamic_cast<M*>(m)) return found;
      return nullptr;
    }
    bool pumpUntil(const std::function<bool()>& done);
    // Until the first FramebufferUpdateRequest reached the server.
    bool connected();
    // zortest::caughtUp (tests/support/CaughtUp.h) between the session's
    // connection and the server, pumping the dispatcher: the session has
    // taken what the server sent, and its answers to what it was sent.
    ::testing::AssertionResult caughtUp();
    // zortest::goesOn the same way.
    ::testing::AssertionResult goesOn();
    TestModule* tcpModule() { return static_cast<TestModule*>(session.modules[0]); }

    io::FdSelectManager dispatcher;
    zortest::ScriptedServer server;
    Journal journal;
    vwr::CFeatureMgr mgr;
    TestOwner owner;
    vwr::CSession session;
    rfbsec::CSecTypeNoneFactory none;
    ReasonAlert alert;

  private:
    // The two sides and the wait that caughtUp and goesOn are given.
    std::function<zortest::ViewerProgress()> viewerSide();
    std::function<zortest::ScriptedServer::Progress()> serverSide();
    std::function<bool(const std::function<bool()>&)> pump();
  };

  struct LiveSession41 : public LiveSession {
    LiveSession41() : LiveSession("RFB 004.001\n") {}
  };

  // Runs the thread's dispatcher until the condition holds or 10 s pass.
  bool pumpUntil(io::FdSelectManager& mgr, const std::function<bool()>& done);

}

#endif
