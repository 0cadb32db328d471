#ifndef TESTS_LIBS_CMISC_STUBDESKTOP_H
#define TESTS_LIBS_CMISC_STUBDESKTOP_H

#include "libs/vwr/CDesktop.h"

class TXWindow;

namespace cmisctest {

  // A session window that counts the requests to leave full-screen mode
  // and hands out the window dialogs belong to.
  struct StubDesktop : vwr::CDesktop {
    void requestExitFullScreen() override { exitRequests++; }
    bool resize(const rfb::Point&) override { return true; }
    rfb::PixelFormat getNativePixelFormat() override { return rfb::PixelFormat(); }
    void setPixelFormat(const rfb::PixelFormat&) override {}
    TXWindow* getTopLevelWindow() override { return topLevel; }
    int exitRequests = 0;
    TXWindow* topLevel = nullptr;
  };

}

#endif
