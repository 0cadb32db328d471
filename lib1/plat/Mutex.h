#ifndef LIB1_PLAT_MUTEX_H
#define LIB1_PLAT_MUTEX_H

#include <pthread.h>

namespace plat {

  // The process-wide recursive attribute every mutex of the program is made
  // with. Where the system refuses the recursive type it warns once on
  // standard error and keeps the default type.
  const pthread_mutexattr_t* recursiveMutexAttr();

  // A recursive mutex: code that holds it may call code that takes it again.
  class Mutex {
  public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    pthread_mutex_t* native() { return &mutex; }

  private:
    pthread_mutex_t mutex;
  };

  // Holds a Mutex for its scope.
  class MutexLock {
  public:
    explicit MutexLock(Mutex& m) : mutex(m) { mutex.lock(); }
    ~MutexLock() { mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& mutex;
  };

  // A minimal condition over a Mutex that the waiter holds (once).
  class Condition {
  public:
    explicit Condition(Mutex& m);
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Only the untimed wait (-1) is offered; any other time-out is a fatal
    // internal check.
    bool wait(int timeoutMs = -1);
    void signal();
    void broadcast();

  private:
    Mutex& mutex;
    pthread_cond_t cond;
  };

}

#endif
