#ifndef LIB1_PLAT_THREAD_H
#define LIB1_PLAT_THREAD_H

#include "lib1/plat/Mutex.h"

#include <memory>
#include <pthread.h>

namespace plat {

  class Thread;

  // The code a thread runs.
  class ThreadRunner {
  public:
    virtual ~ThreadRunner() {}
    virtual void run(Thread* thread) = 0;
  };

  // The only way a thread is started. Its life: created -> started ->
  // stopped (the body returned or failed) -> joined. An object standing for
  // a thread the program did not start is "native" and is never started or
  // joined. The destructor joins, so an owner first makes the runner return.
  class Thread {
  public:
    enum State { Created = 0, Started = 1, Stopped = 2, Joined = 3, Native = 4 };

    Thread(const char* name, ThreadRunner* runner);
    explicit Thread(pthread_t nativeId);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread once; does nothing unless the state is created.
    // Throws SystemException "pthread_create" when the system refuses a new
    // thread, leaving the object in the created state.
    void start();

    // Waits for the thread to end and returns this object; returns null at
    // once for a native object or one marked delete on exit.
    Thread* join();

    // From now on the object deletes itself when its body ends, and join
    // does nothing. When the body has already ended, the object is deleted
    // here.
    void setDeleteOnExit();

    // The calling thread's object; a thread the program did not start gets
    // a native object, made once and kept for the thread's life.
    static Thread* current();

    const char* getName() const { return name.get(); }
    pthread_t getId() const { return id; }
    State getState();

  protected:
    virtual void run();

  private:
    static void* body(void* self);
    void log(const char* verb, const char* detail = nullptr);

    std::unique_ptr<char[]> name;
    pthread_t id;
    ThreadRunner* runner;
    Mutex mutex;
    State state;
    bool deleteOnExit;
  };

}

#endif
