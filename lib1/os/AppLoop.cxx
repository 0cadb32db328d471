/*
 * Runs the process's single application loop by waiting on the main thread's dispatcher until
 * someone asks it to quit. exit stores the status and tells the implementation to quit, and run
 * then returns that status.
 */
#include "lib1/os/AppLoop.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/plat/Exception.h"

#include <memory>

namespace os {

  AppLoop* AppLoop::inst = nullptr;
  int AppLoop::status = 0;

  io::FdSelectManager* AppLoop::mainDispatcher() {
    // Shared by whoever asks and owned by this static, so callers must not delete it.
    static std::unique_ptr<io::FdSelectManager> mgr(new io::FdSelectManager(false));
    return mgr.get();
  }

  AppLoopImpl::AppLoopImpl() : dispatcher(AppLoop::mainDispatcher()), quitRequested(false) {}

  int AppLoopImpl::run() {
    while (!quitRequested) dispatcher->wait(-1);
    return AppLoop::exitStatus();
  }

  void AppLoopImpl::quit() {
    quitRequested = true;
    // The flag alone would not end a wait(-1), which has no time limit; the zero timer makes it
    // return.
    dispatcher->wakeTimer.start(0);
  }

  AppLoop::AppLoop() {
    PLAT_ASSERT(!inst);
    inst = this;
    impl.reset(new AppLoopImpl());
  }

  AppLoop::AppLoop(AppLoopImpl* i) : impl(i) {
    PLAT_ASSERT(!inst);
    inst = this;
  }

  AppLoop::~AppLoop() {
    // The implementation goes first, while inst still points here.
    impl.reset();
    inst = nullptr;
  }

  void AppLoop::setImpl(AppLoopImpl* i) { impl.reset(i); }

  int AppLoop::run() { return impl->run(); }

  // False also while an AppLoop exists without an implementation.
  bool AppLoop::ending() { return inst && inst->impl && inst->impl->quitting(); }

  void AppLoop::exit(int s) {
    PLAT_ASSERT(inst);
    status = s;
    // Without an implementation only the status is kept.
    if (inst->impl) inst->impl->quit();
  }

}
