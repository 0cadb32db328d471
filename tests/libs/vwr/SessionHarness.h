#ifndef TESTS_LIBS_VWR_SESSIONHARNESS_H
#define TESTS_LIBS_VWR_SESSIONHARNESS_H

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IoConnector.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"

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
    void connectionChanged(vwr::CConn*, bool created) override {
      journal->add(name + (created ? " connectionCreated" : " connectionGone"));
    }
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
    void closeRequested(vwr::CSession*) override { journal->add("closeRequested"); }
    Journal* journal;
  };

  // Runs the thread's dispatcher until the condition holds or 10 s pass.
  bool pumpUntil(io::FdSelectManager& mgr, const std::function<bool()>& done);

}

#endif
