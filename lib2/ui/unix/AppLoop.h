#ifndef LIB2_UI_UNIX_APPLOOP_H
#define LIB2_UI_UNIX_APPLOOP_H

#include "lib1/os/AppLoop.h"

#include <memory>

namespace tx { class TXDisplayManager; }

namespace ui {

  // The loop that joins the toolkit's X events to the main thread's
  // descriptor and timer dispatcher. Constructing it opens the display.
  class AppLoopImpl : public os::AppLoopImpl {
  public:
    // Throws the toolkit's "unable to open display" error.
    AppLoopImpl();
    ~AppLoopImpl() override;

    // Opens the display and registers its descriptor with the dispatcher.
    void watchDisplay();
    int run() override;

  private:
    std::unique_ptr<tx::TXDisplayManager> displayManager;
  };

  // The process's application loop holder with the X11 loop installed.
  class AppLoop : public os::AppLoop {
  public:
    AppLoop();
  };

}

#endif
