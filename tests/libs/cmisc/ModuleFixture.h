#ifndef TESTS_LIBS_CMISC_MODULEFIXTURE_H
#define TESTS_LIBS_CMISC_MODULEFIXTURE_H

#include "lib1/os/AppInfo.h"
#include "lib2/rfb/PixelFormat.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"
#include "tests/lib2/mui/FakeBackend.h"
#include "tests/support/InputRecorder.h"

#include <string>

namespace cmisctest {

  // A session window that only counts what it was asked.
  struct Desktop : vwr::CDesktop {
    bool resize(const rfb::Point&) override { return true; }
    rfb::PixelFormat getNativePixelFormat() override { return rfb::PixelFormat(); }
    void setPixelFormat(const rfb::PixelFormat&) override {}
    void requestExitFullScreen() override { exitRequests++; }
    void exitFullScreen() override { exits++; }
    int exitRequests = 0, exits = 0;
  };

  // The dialog model without a toolkit, a timer manager and a session
  // without a connection whose input chain ends in a recorder.
  class ModuleTest : public fake::Test {
  protected:
    ModuleTest() {
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer®");
      session.filterTail->next = &sent;
    }
    // Runs every timer that is due now, as the loop would.
    void runTimers() { timers.processTimers(); }
    // The dialog shown last, or null.
    fake::Dialog* shownDialog(const char* name);

    Desktop desktop;
    vwr::CSession session{nullptr, &desktop, nullptr};
    zortest::InputRecorder sent;
  };

}

#endif
