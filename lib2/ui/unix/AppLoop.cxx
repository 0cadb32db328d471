#include "lib2/ui/unix/AppLoop.h"

#include "lib1/io/FdIo.h"
#include "lib1/io/FdSelectManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/ui/unix/TXDisplayManager.h"

namespace ui {

  AppLoopImpl::AppLoopImpl() { watchDisplay(); }

  AppLoopImpl::~AppLoopImpl() {}

  void AppLoopImpl::watchDisplay() {
    std::unique_ptr<tx::TXDisplayManager> manager(new tx::TXDisplayManager());
    io::FdIo* fdIo = new io::FdIo(-1, false);
    manager->setIo(fdIo, false, false);
    openDisplay(nullptr);
    fdIo->attachFd(ConnectionNumber(toolkitDisplay), false);
    fdIo->setHandler(manager.get(), true);
    displayManager = std::move(manager);
  }

  int AppLoopImpl::run() {
    while (!quitRequested) {
      // Ends as a signal ends it: sessions, sockets and files are cleared,
      // and no X call is made any more.
      if (displayLost()) {
        os::AppLoop::exit(1);
        break;
      }
      // Xlib may already hold events it read while a handler talked to the
      // server; select() would not report those again.
      if (toolkitDisplay) handleXEvents();
      if (!displayLost()) dispatcher->wait(-1);
    }
    // A session that ended meanwhile does not make a lost display a success.
    return displayLost() ? 1 : os::AppLoop::exitStatus();
  }

  // When the display cannot be opened the exception leaves the
  // constructor and the base's destructor clears the process's instance.
  AppLoop::AppLoop() : os::AppLoop(nullptr) { setImpl(new AppLoopImpl()); }

}
