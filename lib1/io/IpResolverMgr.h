#ifndef LIB1_IO_IPRESOLVERMGR_H
#define LIB1_IO_IPRESOLVERMGR_H

#include "lib1/io/FdHandler.h"
#include "lib1/plat/Timer.h"

#include <cstddef>
#include <vector>

namespace io {

  class FdManager;
  class IpResolver;

  // A pool of at most three resolvers on one thread's dispatcher. A new
  // one is made only when every existing one is busy; idle ones beyond the
  // first go after a minute without requests.
  class IpResolverMgr : public plat::Timer::Callback, public FdHandler {
  public:
    enum { MaxResolvers = 3, IdleMs = 60000 };

    IpResolverMgr();
    ~IpResolverMgr() override;

    IpResolver* getResolver();
    size_t size() const { return resolvers.size(); }
    plat::Timer& getIdleTimer() { return idleTimer; }

    bool timerExpired(plat::Timer* timer) override;
    void processReadable() override {}
    void fdManagerDestroyed() override;

  private:
    void deleteAll();

    std::vector<IpResolver*> resolvers;  // owned, newest last
    plat::Timer idleTimer;
    FdManager* fdManager = nullptr;
  };

}

#endif
