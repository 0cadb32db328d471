/*
 * Takes print jobs through a whole session: a scripted server sends them, the print module
 * receives them and a private print server collects what comes out. Each test sets up its reports
 * and options, calls start once and then pumps the dispatcher until the state it waits for is
 * reached. Progress, errors and questions arrive in TestReports during that pumping, so a test can
 * cancel a job or close the session from within a job. The server's record of client messages
 * shows what the module sent.
 */
#include "libs/print/CModulePrint.h"

#include "lib1/os/SystemInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "libs/print/CFeaturePrint.h"
#include "libs/print/CPrintConnMgr.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/Cupsd.h"
#include "tests/support/FileTransfer.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using zortest::ClientMessage;
using zortest::is;
namespace pdu = zortest::filetransfer;

namespace {

  // Records the calls in order, and lets a test step in while a job is running.
  class TestReports : public print::PrintReports {
  public:
    struct TestPrompt : Prompt {
      // shown counts the prompts that exist now, not those ever asked for, so it falls to 0 only
      // when the module has deleted its prompt.
      explicit TestPrompt(TestReports* owner) : owner(owner) { owner->shown++; }
      ~TestPrompt() override { owner->shown--; }
      TestReports* owner;
    };
    bool setProgress(uint32_t percent) override {
      events.push_back("progress " + std::to_string(percent));
      // The event is stored before the hook runs, so the hook sees one event at the first progress
      // report.
      if (onProgress) onProgress();
      bool ok = !cancel;
      // A cancel counts for one report only; otherwise the next job would be stopped as well.
      cancel = false;
      return ok;
    }
    void jobFinished() override { events.push_back("finished"); }
    void printError(const char* text) override { events.push_back(std::string("error ") + text); }
    Prompt* ask(const char* text, PromptCallback* cb) override {
      events.push_back(std::string("ask ") + text);
      // Kept so that the test can answer later, outside the call that asked.
      callback = cb;
      return new TestPrompt(this);
    }
    std::vector<std::string> events;
    std::function<void()> onProgress;
    bool cancel = false;
    int shown = 0;
    PromptCallback* callback = nullptr;
  };

  // A session with the print module against a scripted 4.1 server that
  // announces "Printing", fetches the printer offer and sends the jobs
  // given, with the private print server's default queue "Office".
  class PrintModule : public ::testing::Test {
  protected:
    PrintModule() : owner(&journal), session(&owner, nullptr, nullptr),
                    none(&session.secTypeFactories, nullptr) {
      // Temporary files made through TMPDIR land in the scratch folder. It is unset in the
      // destructor, before the folder itself goes.
      setenv("TMPDIR", tmp.path().c_str(), 1);
      cupsd.addQueue("Office");
      mkdir(tmp.at("offer").c_str(), 0700);
    }
    ~PrintModule() override {
      // Only start creates the server, so a test that never connected skips this. alert is
      // declared after session and is destroyed before it, so the session first goes back to its
      // own default alert.
      if (server) {
        session.closeAlert = &session.defaultCloseAlert;
        mgr.addSession(&session, false);
      }
      unsetenv("TMPDIR");
    }
    // A job folder of the INI and the documents.
    std::string job(const std::string& name, const std::vector<std::string>& docs) {
      // For example, job("First", {"a", "b"}) writes First/0.ini, First/1.ps with the line "%a"
      // and First/2.ps with "%b". Those lines tell the documents apart in the print server's
      // output.
      std::string dir = tmp.at(name);
      mkdir(dir.c_str(), 0700);
      tmp.write(name + "/0.ini", "[Document]\nName=" + name + "\n[ZorPrinterInfo]\nRealPrinterName=Office\n");
      for (size_t i = 0; i < docs.size(); i++)
        tmp.write(name + "/" + std::to_string(i + 1) + ".ps", "%!PS\n%" + docs[i] + "\nshowpage\n");
      return dir;
    }
    void start(const std::vector<std::string>& jobs, bool enabled = true) {
      zortest::ServerConfig c;
      c.version = "RFB 004.001\n";
      c.answer = zortest::UpdateAnswer::Never;
      c.extensions = {"Printing"};
      c.printerFolder = tmp.at("offer");
      c.printJobs = jobs;
      server = std::make_unique<zortest::ScriptedServer>(c);
      feature = new print::CFeaturePrint(&mgr, nullptr, &reports);
      // The options do not exist until the feature registers them, and printing must be switched
      // on or off before the session starts.
      feature->registerParameters(session.options);
      session.options.getBoolParameter("EnableRemotePrinting")->setParam(enabled ? "1" : "0", 50);
      vwrtest::connectOverTcp(mgr, journal, session, alert, server->port());
      session.start(nullptr, false);
    }
    print::CModulePrint* module() { return static_cast<print::CModulePrint*>(feature->findModule(&session)); }
    bool pumpUntil(const std::function<bool()>& done) { return vwrtest::pumpUntil(dispatcher, done); }
    std::string offer() { return zortest::ScratchDir::read(tmp.at("offer/Office via Zor from " + host())); }
    static std::string host() { return os::getHostName().get(); }
    // The server has the whole printer offer.
    bool offerFetched() {
      // An empty FileData message ends the file. Kind and extension are checked first, as only a
      // "Printing" message has a body to parse this way.
      return server->count([&](const ClientMessage& m) {
        if (m.kind != ClientMessage::Kind::ExtensionMessage || m.text != "Printing") return false;
        pdu::Pdu p = pdu::parse(m.body);
        return p.type == pdu::FileData && p.data.empty();
      }) > 0;
    }
    size_t count(const std::string& extension, uint32_t type) {
      return server->count([&](const ClientMessage& m) {
        return m.kind == ClientMessage::Kind::ExtensionMessage && m.text == extension &&
               pdu::parse(m.body).type == type;
      });
    }

    zortest::Cupsd cupsd;
    zortest::ScratchDir tmp;
    TestReports reports;
    // Nested over the static timers of the connection driver linked in.
    io::FdSelectManager dispatcher{true};
    std::unique_ptr<zortest::ScriptedServer> server;
    // Members are destroyed in reverse order, so the session goes before the owner, the manager
    // and the journal, and the print server goes last.
    vwrtest::Journal journal;
    vwr::CFeatureMgr mgr;
    vwrtest::TestOwner owner;
    vwr::CSession session;
    rfbsec::CSecTypeNoneFactory none;
    vwrtest::ReasonAlert alert;
    print::CFeaturePrint* feature = nullptr;
  };

}

TEST_F(PrintModule, OffersTheQueueAndPrintsWhatTheServerSends) {
  start({job("First", {"a", "b"})});
  // Asked with 0 inside the pump, so that looking for jobs does not hold up the session that has
  // to deliver them.
  ASSERT_TRUE(pumpUntil([&] { return cupsd.waitForJobs(2, 0).size() == 2; }));
  EXPECT_NE(std::string::npos, offer().find("\nRealPrinterName=Office\n"));
  // The test leaves ChangeServerDefaultPrinter alone, so this is its default, on.
  EXPECT_NE(std::string::npos, offer().find("\nMakeDefault=1\n"));
  std::vector<std::string> jobs = cupsd.waitForJobs(2);
  EXPECT_EQ(0u, jobs[0].find("First|"));
  // Scaling is on by default too, and reaches CUPS as the fitplot option.
  EXPECT_NE(std::string::npos, jobs[0].find(" fitplot "));
  EXPECT_NE(std::string::npos, jobs[1].find("|%b"));
  ASSERT_FALSE(reports.events.empty());
  EXPECT_EQ(0u, reports.events.front().find("progress "));
  EXPECT_EQ("finished", reports.events.back());
}

TEST_F(PrintModule, TheOptionsDecideTheOffer) {
  start({}, true);
  // The offer is made while the dispatcher is pumped, so a change between start and the pump still
  // counts.
  session.options.getBoolParameter("ChangeServerDefaultPrinter")->setParam("0", 50);
  ASSERT_TRUE(pumpUntil([&] { return offerFetched(); }));
  EXPECT_NE(std::string::npos, offer().find("\nMakeDefault=0\n"));
}

TEST_F(PrintModule, SwitchedOffThereIsNoExtensionAndNoOffer) {
  start({job("First", {"a"})}, false);
  // An update request shows that the session is past its set-up, so the missing print messages
  // below are not merely late.
  ASSERT_TRUE(pumpUntil([&] {
    return server->count(is(ClientMessage::Kind::FramebufferUpdateRequest)) > 0;
  }));
  EXPECT_EQ(0u, server->count([](const ClientMessage& m) {
    return (m.kind == ClientMessage::Kind::ExtensionEnable || m.kind == ClientMessage::Kind::ExtensionMessage) &&
           m.text == "Printing";
  }));
  // Applying the option later turns printing on in the running session.
  session.options.getBoolParameter("EnableRemotePrinting")->setParam("1", 50);
  // The new value takes effect in the running session through this call.
  session.applyOptions();
  ASSERT_TRUE(pumpUntil([&] { return cupsd.waitForJobs(1, 0).size() == 1; }));
  EXPECT_NE("<missing>", offer());
}

TEST_F(PrintModule, EveryAnnouncementMakesANewOfferFromTheSameManager) {
  start({});
  ASSERT_TRUE(pumpUntil([&] { return offerFetched(); }));
  // Kept to compare later: switching off and on must not replace the manager.
  print::CPrintConnMgr* first = module()->connMgr.get();
  auto offers = [&] {
    return server->count([](const ClientMessage& m) {
      if (m.kind != ClientMessage::Kind::ExtensionMessage || m.text != "Printing") return false;
      pdu::Pdu p = pdu::parse(m.body);
      return p.type == pdu::ShareCtrl && p.code == 0 && p.flags == 0x80;
    });
  };
  EXPECT_EQ(1u, offers());
  // Off and on again with no pumping between them, which has to lead to one more offer, from 1 to
  // 2.
  for (const char* value : {"0", "1"}) {
    session.options.getBoolParameter("EnableRemotePrinting")->setParam(value, 50);
    session.applyOptions();
  }
  ASSERT_TRUE(pumpUntil([&] { return offers() == 2; }));
  EXPECT_EQ(first, module()->connMgr.get());
}

TEST_F(PrintModule, ACancelledJobIsAbortedAndTheNextOnePrints) {
  // The first job's first progress report uses up the flag, so "Cancelled" stops and "Second" goes
  // through.
  reports.cancel = true;
  start({job("Cancelled", {"a"}), job("Second", {"b"})});
  ASSERT_TRUE(pumpUntil([&] { return cupsd.waitForJobs(1, 0).size() == 1; }));
  EXPECT_EQ(0u, cupsd.waitForJobs(1)[0].find("Second|"));
  EXPECT_EQ(1u, count("Printing", pdu::AbortFile));
}

TEST_F(PrintModule, ClosingDuringAJobAsksOnceAndNoLetsItFinish) {
  reports.onProgress = [&] {
    // Acts on the first progress report only. The two closes add their own events, so later
    // reports find more than one.
    if (reports.events.size() != 1) return;
    session.close(true);
    session.close(true);
  };
  start({job("Busy", {"a"})});
  ASSERT_TRUE(pumpUntil([&] { return reports.callback != nullptr; }));
  // Two questions were asked but one prompt is left: the module keeps no more than one at a time.
  EXPECT_EQ(1, reports.shown);
  EXPECT_EQ(2, std::count(reports.events.begin(), reports.events.end(),
                          "ask A print operation is in progress. If you close Zor Viewer now, it will be cancelled. Are you sure you want to quit?"));
  reports.callback->promptAnswered(false);
  EXPECT_EQ(0, reports.shown);
  ASSERT_TRUE(pumpUntil([&] { return cupsd.waitForJobs(1, 0).size() == 1; }));
  // After a no the session goes on, so the job prints and no closing was noted.
  EXPECT_FALSE(journal.has("sessionClosing"));
}

TEST_F(PrintModule, YesClosesTheSession) {
  reports.onProgress = [&] {
    if (reports.events.size() == 1) session.close(true);
  };
  start({job("Busy", {"a"})});
  ASSERT_TRUE(pumpUntil([&] { return reports.callback != nullptr; }));
  reports.callback->promptAnswered(true);
  // Checked with no pumping in between: the answer itself closes the session.
  EXPECT_TRUE(journal.has("sessionClosing"));
}

TEST_F(PrintModule, NotBusyClosesAtOnce) {
  start({});
  // Waiting for the offer makes sure that printing is set up and merely idle, not still to come.
  ASSERT_TRUE(pumpUntil([&] { return offerFetched(); }));
  EXPECT_TRUE(module()->mayClose());
  EXPECT_EQ(0, reports.shown);
}
