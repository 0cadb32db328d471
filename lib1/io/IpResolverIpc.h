#ifndef LIB1_IO_IPRESOLVERIPC_H
#define LIB1_IO_IPRESOLVERIPC_H

#include "lib1/io/IpResolver.h"
#include "lib1/io/MsgIpc.h"
#include "lib1/plat/Timer.h"

#include <deque>
#include <memory>

namespace io {

  // The client side of a resolving server: numeric hosts are answered at
  // once, names go to the server as "IpResolve" and each "IpResolveResult"
  // answers the oldest of them.
  class IpResolverIpc : public IpResolver, public MsgIpc::Reader, public MsgIpc::Callback,
                        public plat::Timer::Callback {
  public:
    IpResolverIpc();
    ~IpResolverIpc() override;

    void resolve(IpResolver::Callback* callback, const char* host, int port, int family) override;
    void cancel(IpResolver::Callback* callback) override;
    int pendingCount() override { return static_cast<int>(pending.size()); }
    int answeredCount() override { return static_cast<int>(answered.size()); }

    bool readMsg(const char* name, rdr::InStream* in, MsgIpc* ipc) override;
    void msgIpcClosed(MsgIpc* ipc) override;
    bool timerExpired(plat::Timer* timer) override;

    MsgIpc& getChannel() { return channel; }

  protected:
    // Attaches a connection to the server to the channel; throws when the
    // server cannot be started.
    virtual void launchServer() = 0;

    MsgIpc channel;

  private:
    struct Answered {
      IpResolver::Callback* callback;
      IpInfo address;
      std::unique_ptr<plat::Exception> failure;
    };

    std::deque<Answered> answered;
    std::deque<IpResolver::Callback*> pending;
    // Requests of a lost server while their failures are delivered.
    std::deque<IpResolver::Callback*> failing;
    plat::Timer failTimer;
    plat::Timer answerTimer;
  };

}

#endif
