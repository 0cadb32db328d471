#include "lib1/io/IpResolverViaThread.h"

#include "lib1/io/FdIo.h"
#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IpResolveServer.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/Thread.h"

namespace {

  const int channelTimeoutMs = 5000;

  // Shuts a connection that no dispatcher serves down at once.
  void dropEnd(io::Io* end) {
    if (end) end->shutdown(false, false);
  }

}

namespace io {

  // One launch: the thread and the socket-pair end it serves, which the
  // thread takes over when it starts.
  class IpResolverViaThread::ServerThread : public plat::ThreadRunner {
  public:
    explicit ServerThread(FdIo* end) : serverEnd(end), thread("IpResolveThread", this) {}
    ~ServerThread() override {
      if (thread.getState() != plat::Thread::Created) thread.join();
      dropEnd(serverEnd);
    }

    void run(plat::Thread*) override {
      FdIo* end = serverEnd;
      serverEnd = nullptr;
      FdSelectManager dispatcher(false);
      MsgIpc channel(nullptr, "IpResolveThread", false, true);
      end->setTimeout(channelTimeoutMs);
      channel.ioConnected(end);
      IpResolveServer server(&channel);
      while (channel.getIpc().getIo()) dispatcher.wait(-1);
    }

    bool stopped() { return thread.getState() == plat::Thread::Stopped; }

    FdIo* serverEnd;
    plat::Thread thread;
  };

  IpResolverViaThread::IpResolverViaThread() {}

  IpResolverViaThread::~IpResolverViaThread() {
    // The descriptor is closed here and now, not on a later pass of the
    // dispatcher, so that the thread sees the end of its connection and
    // can be joined.
    dropEnd(channel.detach());
    channel.reset(true);
    thread.reset();
    retired.clear();
  }

  void IpResolverViaThread::reapStopped() {
    for (size_t i = 0; i < retired.size();) {
      if (retired[i]->stopped()) {
        retired.erase(retired.begin() + i);
      } else {
        i++;
      }
    }
  }

  void IpResolverViaThread::launchServer() {
    reapStopped();
    if (thread) retired.push_back(std::move(thread));

    int fds[2];
    createSocketPair(fds);
    FdIo* clientEnd = nullptr;
    try {
      clientEnd = new FdIo(fds[0], true, false, -1, -1, true);
    } catch (...) {
      closeFd(fds[0]);
      closeFd(fds[1]);
      throw;
    }
    FdIo* serverEnd = nullptr;
    try {
      serverEnd = new FdIo(fds[1], true, false, -1, -1, true);
    } catch (...) {
      dropEnd(clientEnd);
      closeFd(fds[1]);
      throw;
    }

    std::unique_ptr<ServerThread> fresh(new ServerThread(serverEnd));
    try {
      fresh->thread.start();
    } catch (...) {
      dropEnd(clientEnd);
      throw;  // fresh drops the server end
    }
    thread = std::move(fresh);

    clientEnd->setTimeout(channelTimeoutMs);
    channel.ioConnected(clientEnd);
  }

}
