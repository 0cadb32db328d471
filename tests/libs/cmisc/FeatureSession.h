/*
 * Sets up a feature manager, base options and one session at a time for tests. A test makes its
 * features on the manager, calls featuresMade once, then newSession as often as it needs. The
 * application's name and the user's directory are process-wide, so the directory is pointed at the
 * scratch folder first and emptied again at the end.
 */
#ifndef TESTS_LIBS_CMISC_FEATURESESSION_H
#define TESTS_LIBS_CMISC_FEATURESESSION_H

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppInfo.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"

#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace cmisc {
  namespace test {

    struct SessionOwner : vwr::CSessionCallback {
      void closeRequested(vwr::CSession*) override { closed = true; }
      void sessionEnded(vwr::CSession*) override {}
      bool closed = false;
    };

    // Sessions over the features a test makes, with the user's directory
    // in a scratch folder.
    struct FeatureSession : public ::testing::Test {
      FeatureSession() : base(nullptr) {
        os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
        os::userConfigDir = plat::String(dir.path().c_str());
      }
      // The session leaves the manager while both still exist; members then go in reverse order,
      // session before mgr.
      ~FeatureSession() override {
        if (session) mgr.addSession(session.get(), false);
        os::userConfigDir = plat::String();
      }
      // Once the test has made its features.
      void featuresMade() {
        mgr.enableAll(true);
        mgr.registerParameters(base);
      }
      // A new session in place of the last one.
      vwr::CSession& newSession() {
        // Taken out before reset destroys it, as mgr was given its bare pointer.
        if (session) mgr.addSession(session.get(), false);
        // One owner serves each session in turn, so a close asked of the last one must not show
        // for this one.
        owner.closed = false;
        session.reset(new vwr::CSession(&owner, nullptr, &base));
        mgr.addSession(session.get(), true);
        return *session;
      }
      // Serves the dispatcher until done.
      bool waitUntil(const std::function<bool()>& done) {
        return zortest::waitUntil(done, [this] { dispatcher.wait(20); });
      }
      std::string recentHosts() const { return zortest::ScratchDir::read(dir.at("recent_hosts")); }

      zortest::ScratchDir dir;
      io::FdSelectManager dispatcher;
      vwr::CFeatureMgr mgr;
      vwr::CConnOptions base;
      SessionOwner owner;
      std::unique_ptr<vwr::CSession> session;
    };

  }
}

#endif
