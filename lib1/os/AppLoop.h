#ifndef LIB1_OS_APPLOOP_H
#define LIB1_OS_APPLOOP_H

#include <memory>

namespace io { class FdSelectManager; }

namespace os {

  // One application loop over the main thread's dispatcher; a front end
  // derives its own.
  class AppLoopImpl {
  public:
    AppLoopImpl();
    virtual ~AppLoopImpl() {}
    // Waits and dispatches until quit; returns the exit status.
    virtual int run();
    // Marks the loop and makes the current or next wait return at once.
    virtual void quit();
    bool quitting() const { return quitRequested; }

  protected:
    io::FdSelectManager* dispatcher;
    bool quitRequested;
  };

  // The holder of the process's single application loop.
  class AppLoop {
  public:
    // With the dispatcher-based loop.
    AppLoop();
    // Takes the implementation a front end supplies (null: installed later
    // with setImpl).
    explicit AppLoop(AppLoopImpl* impl);
    ~AppLoop();
    AppLoop(const AppLoop&) = delete;
    AppLoop& operator=(const AppLoop&) = delete;

    int run();
    void setImpl(AppLoopImpl* impl);

    // Ends the loop with status; the last call before the loop returns
    // wins. Main thread only.
    static void exit(int status);
    static AppLoop* instance() { return inst; }
    static int exitStatus() { return status; }
    // The loop is ending (false without one): work that would only delay
    // the end, such as reading a server's backlog, stops at once.
    static bool ending();

    // The main thread's dispatcher, made on first use.
    static io::FdSelectManager* mainDispatcher();

  private:
    std::unique_ptr<AppLoopImpl> impl;
    static AppLoop* inst;
    static int status;
  };

}

#endif
