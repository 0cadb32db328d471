#include "lib1/io/IpResolverMgr.h"

#include "lib1/io/FdManager.h"
#include "lib1/io/IpResolverViaThread.h"
#include "lib1/io/SocketUtil.h"

namespace {

  // A resolver may go only when nothing is due from it, answered locally
  // or by its server.
  bool idle(io::IpResolver* r) { return r->pendingCount() == 0 && r->answeredCount() == 0; }

}

namespace io {

  IpResolverMgr::IpResolverMgr() : idleTimer(this) { initSockets(); }

  IpResolverMgr::~IpResolverMgr() {
    if (fdManager) fdManager->registerHandler(this, false);
    fdManager = nullptr;
    idleTimer.stop();
    deleteAll();
  }

  void IpResolverMgr::deleteAll() {
    std::vector<IpResolver*> doomed;
    doomed.swap(resolvers);
    for (IpResolver* r : doomed) delete r;
  }

  IpResolver* IpResolverMgr::getResolver() {
    if (!fdManager) {
      fdManager = FdManager::current();
      PLAT_ASSERT(fdManager);
      fdManager->registerHandler(this, true);
    }
    IpResolver* best = nullptr;
    for (IpResolver* r : resolvers)
      if (!best || r->pendingCount() < best->pendingCount()) best = r;
    if (!best || (best->pendingCount() > 0 && resolvers.size() < MaxResolvers)) {
      best = new IpResolverViaThread();
      resolvers.push_back(best);
    }
    idleTimer.start(IdleMs);
    return best;
  }

  bool IpResolverMgr::timerExpired(plat::Timer*) {
    for (size_t i = 0; i < resolvers.size() && resolvers.size() > 1;) {
      if (idle(resolvers[i])) {
        IpResolver* r = resolvers[i];
        resolvers.erase(resolvers.begin() + i);
        delete r;
      } else {
        i++;
      }
    }
    return resolvers.size() > 1;
  }

  void IpResolverMgr::fdManagerDestroyed() {
    // The resolvers' connections went with the dispatcher: keeping them
    // would leave every later request waiting for good.
    fdManager->registerHandler(this, false);
    fdManager = nullptr;
    idleTimer.stop();
    deleteAll();
  }

}
