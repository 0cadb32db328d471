#ifndef LIB1_OS_LAUNCHPROCESS_H
#define LIB1_OS_LAUNCHPROCESS_H

#include "lib1/os/SignalHandler.h"
#include "lib1/plat/String.h"

#include <map>
#include <set>

namespace io { class FdIo; }

namespace os {

  // One start of another program: its arguments, exactly the descriptors it
  // receives and under which numbers, and how it is detached. A failed exec
  // comes back to the parent through a pipe, so a missing program is an
  // exception in start, not a silent child death.
  class LaunchProcess {
  public:
    // Watches one child on SIGCHLD and tells its callback when it ended.
    class Monitor : public SignalHandler::Callback {
    public:
      class Callback {
      public:
        virtual ~Callback() {}
        virtual void childExited(Monitor* monitor, int exitCode) = 0;
      };

      Monitor(int pid, const char* name, Callback* callback);
      // Waits for a child still held.
      ~Monitor() override;
      Monitor(const Monitor&) = delete;
      Monitor& operator=(const Monitor&) = delete;

      void handleSignal(int signal) override;
      // On failure the child goes to the background reaper.
      void kill(int signal);
      int getPid() const { return pid; }

    private:
      int pid;
      plat::String name;
      Callback* callback;
    };

    enum DetachLevel {
      Attached = 0,          // destruction waits for the child
      DetachAtDestroy = 1,   // destruction hands a running child to the reaper
      Detached = 2,          // double fork; nobody waits
    };

    // argv is null-terminated; argv[0] is looked up in PATH.
    LaunchProcess(const char* const* argv, int detachLevel);
    ~LaunchProcess();
    LaunchProcess(const LaunchProcess&) = delete;
    LaunchProcess& operator=(const LaunchProcess&) = delete;

    // The child receives parentFd (now owned by the launch) as childFd.
    void redirectFd(int childFd, int parentFd);
    // The child also receives what fromChildFd receives as toChildFd.
    void redirectDup2(int fromChildFd, int toChildFd);
    // Opened here, not inherited; a new file is 0600.
    void redirectFile(bool forReading, int childFd, const char* path, bool append);
    // Standard output to the file, standard error with it.
    void redirectOutputToFile(const char* path, bool append);
    // A pipe or socket pair whose other end the child receives as childFd
    // (its own number when negative, written back). Returns the caller's
    // end, which stays the caller's.
    int pipeFor(bool parentWrites, int& childFd);
    int socketFor(int& childFd);
    // One socket as the child's standard input and output.
    int socketStdio();
    // Levels only rise; reaching Detached hands a held child to the reaper.
    void setDetachLevel(int level);

    // Returns once the child runs the new program. Throws "fork", or the
    // child's failed step ("execvp(<program>)", "dup2", "fcntl") with its
    // error.
    void start();
    // socketStdio and start; the caller owns the connection.
    io::FdIo* startWithIo();
    // timeoutMs < 0 blocks, 0 polls once, more polls until then. True when
    // reaped, with the exit code (the status, or minus the signal).
    bool wait(int* exitCode, int timeoutMs);
    // The child passes to a new monitor, owned by the caller.
    Monitor* monitor(Monitor::Callback* callback);

    static void kill(long pid, int signal);

    int getPid() const { return pid; }

  private:
    friend bool runElevated(LaunchProcess& launch, const char* detail);
    const char* name() const;
    void forgetChildFds();

    plat::StringList args;
    std::map<int, int> childFds;  // child number -> parent descriptor
    std::set<int> parentEnds;
    int pid;
    int detachLevel;
    bool used;
  };

  // The lists of arguments end with a null pointer.
  void spawnDetached(const char* program, ...) __attribute__((sentinel));
  // Returns the write end of the child's standard input.
  int spawnDetachedWithInput(const char* program, ...) __attribute__((sentinel));
  // Attached start and blocking wait; the exit code.
  int runProcess(const char* const* argv);
  int runProcess(const char* program, ...) __attribute__((sentinel));
  // Starts launch through the privilege-elevation program, whose window
  // title names detail.
  bool runElevated(LaunchProcess& launch, const char* detail);

}

#endif
