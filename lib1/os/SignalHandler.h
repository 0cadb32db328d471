#ifndef LIB1_OS_SIGNALHANDLER_H
#define LIB1_OS_SIGNALHANDLER_H

#include "lib1/io/FdHandler.h"

#include <csignal>
#include <utility>
#include <vector>

namespace io { class FdManager; }

namespace os {

  // Turns each delivered signal into one byte on a socket pair whose read
  // end the main thread's dispatcher watches, so that callbacks run on the
  // loop like any other event and no program code runs inside a delivery.
  class SignalHandler : public io::FdHandler {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void handleSignal(int signal) = 0;
    };

    // Blocks the registered signals while it lives (around fork).
    class Blocker {
    public:
      Blocker();
      ~Blocker() { unblock(); }
      Blocker(const Blocker&) = delete;
      Blocker& operator=(const Blocker&) = delete;
      void unblock();

      bool blocking;
      int highest;
      sigset_t blocked;
      sigset_t previous;
    };

    static SignalHandler* instance();

    // Callbacks of one signal run in the reverse order of registration.
    // Removing the last one of a signal restores its default action.
    void addCallback(int signal, Callback* callback, bool add);
    void block(Blocker& blocker);

    void processReadable() override;
    void fdManagerDestroyed() override;

    // A signal has been delivered and its callbacks have not run yet: long
    // work stops at its next step and lets the loop handle it first.
    static bool waiting();

    ~SignalHandler() override;

  private:
    SignalHandler();

    typedef std::vector<std::pair<int, Callback*>> Registrations;
    Registrations registrations;
    Registrations dispatchCopy;
    io::FdManager* fdMgr;
  };

  // In a forked child: the blocked signals back to their default action.
  void resetSignals(const SignalHandler::Blocker& blocker);
  // "SIGTERM" for 15 and so on (Linux numbering); null for others.
  const char* signalName(int number);

}

#endif
