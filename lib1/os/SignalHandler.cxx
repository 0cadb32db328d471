/*
 * Turns asynchronous signals into plain callbacks run from the event loop. The low-level function
 * only sets a flag and writes the signal number as one byte into a socket pair; the FdManager
 * watches the other end, and processReadable hands each byte to the callbacks registered for that
 * signal. The first callback added needs a current FdManager, otherwise addCallback ends in
 * fatalError. A Blocker masks the signals that have callbacks and later restores the earlier mask.
 */
#include "lib1/os/SignalHandler.h"

#include "lib1/io/FdManager.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/Exception.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

  // Read by the low-level function, which can reach nothing else.
  int sigSockets[2] = {-1, -1};
  // Set by the low-level function, cleared before the socket is read.
  volatile sig_atomic_t delivered = 0;

  std::unique_ptr<os::SignalHandler>& handlerInstance() {
    static std::unique_ptr<os::SignalHandler> inst;
    return inst;
  }

  void onSignal(int signal) {
    // The write may change errno, which the interrupted code could be about to read.
    int savedErrno = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    delivered = 1;
    // When the pair is full this delivery is lost; later ones still arrive.
    ssize_t ignored = write(sigSockets[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
  }

  void setAction(int signal, void (*fn)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait interrupted by a signal returns EINTR and the
    // loop looks at the socket pair.
    sa.sa_flags = 0;
    sigaction(signal, &sa, nullptr);
  }

  const char* const names[] = {
    nullptr, "SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS",
    "SIGFPE", "SIGKILL", "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM",
    "SIGSTKFLT", "SIGCHLD", "SIGCONT", "SIGSTOP", "SIGTSTP", "SIGTTIN", "SIGTTOU", "SIGURG",
    "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO", "SIGPWR", "SIGSYS",
  };

}

namespace os {

  SignalHandler* SignalHandler::instance() {
    std::unique_ptr<SignalHandler>& inst = handlerInstance();
    if (!inst) inst.reset(new SignalHandler());
    return inst.get();
  }

  SignalHandler::SignalHandler() : fdMgr(nullptr) {
    PLAT_ASSERT(sigSockets[0]==-1 && sigSockets[1]==-1);
    io::createSocketPair(sigSockets);
    // The reading end must not block, as processReadable reads until nothing is left; the writing
    // end must not, or a full pair would hang the program inside the signal function.
    io::setBlocking(sigSockets[0], false);
    io::setBlocking(sigSockets[1], false);
    fd = sigSockets[0];
  }

  SignalHandler::~SignalHandler() {
    if (fdMgr) fdMgr->registerHandler(this, false);
  }

  void SignalHandler::addCallback(int signal, Callback* callback, bool add) {
    if (add) {
      registrations.emplace_back(signal, callback);
      setAction(signal, onSignal);
      if (!fdMgr) {
        io::FdManager* current = io::FdManager::current();
        if (!current) {
          plat::AssertionFail fail("fdMgr", __FILE__, __LINE__);
          fail.addDetail("SignalHandler requires an FdManager");
          plat::fatalError(fail);
        }
        fdMgr = current;
        fdMgr->registerHandler(this, true);
        fdMgr->setInterest(this, true, false, false, false, false);
      }
      return;
    }
    std::pair<int, Callback*> entry(signal, callback);
    // Removes each equal entry, so a callback added twice for a signal is gone after one removal.
    registrations.erase(std::remove(registrations.begin(), registrations.end(), entry),
                        registrations.end());
    // A callback removed during dispatch, perhaps just before its destruction, must not be called
    // from the copy.
    dispatchCopy.erase(std::remove(dispatchCopy.begin(), dispatchCopy.end(), entry),
                       dispatchCopy.end());
    bool left = std::any_of(registrations.begin(), registrations.end(),
                            [signal](const std::pair<int, Callback*>& r) { return r.first == signal; });
    // The last removal restores the default action, not whatever was set before the first add.
    if (!left) setAction(signal, SIG_DFL);
  }

  bool SignalHandler::waiting() { return delivered != 0; }

  void SignalHandler::processReadable() {
    // Cleared before reading, so that a signal arriving during the loop sets it again and waiting
    // still reports it.
    delivered = 0;
    for (;;) {
      unsigned char byte;
      ssize_t n = read(fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return;
      int signal = byte;
      // Callbacks may add or remove registrations while they run, so the loop works on a copy. It
      // takes entries from the back: the latest registered is called first.
      dispatchCopy = registrations;
      while (!dispatchCopy.empty()) {
        std::pair<int, Callback*> entry = dispatchCopy.back();
        dispatchCopy.pop_back();
        if (entry.first == signal) entry.second->handleSignal(signal);
      }
    }
  }

  void SignalHandler::fdManagerDestroyed() {
    fdMgr->registerHandler(this, false);
    // With the pointer null, the next callback added attaches to the manager current then.
    fdMgr = nullptr;
  }

  SignalHandler::Blocker::Blocker() : blocking(false), highest(0) {
    sigemptyset(&blocked);
    sigemptyset(&previous);
  }

  void SignalHandler::Blocker::unblock() {
    if (!blocking) return;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    blocking = false;
  }

  void SignalHandler::block(Blocker& blocker) {
    for (const auto& r : registrations) {
      sigaddset(&blocker.blocked, r.first);
      blocker.highest = std::max(blocker.highest, r.first);
    }
    pthread_sigmask(SIG_BLOCK, &blocker.blocked, &blocker.previous);
    blocker.blocking = true;
  }

  void resetSignals(const SignalHandler::Blocker& blocker) {
    for (int s = 1; s <= blocker.highest; s++) {
      if (sigismember(&blocker.blocked, s) == 1) signal(s, SIG_DFL);
    }
  }

  const char* signalName(int number) {
    // The index is the signal number, so 15 gives SIGTERM; 0 and numbers past the table, such as
    // real-time signals, give null.
    if (number <= 0 || number >= static_cast<int>(sizeof(names) / sizeof(names[0]))) return nullptr;
    return names[number];
  }

}
