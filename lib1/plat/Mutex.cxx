/*
 * Wraps pthread mutexes and condition variables, making each Mutex with one recursive attribute
 * that is set up on first use. A Condition keeps only a reference to its Mutex, so that Mutex must
 * outlive it.
 */
#include "lib1/plat/Mutex.h"
#include "lib1/plat/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

  pthread_mutexattr_t attr;

  void destroyAttr() { pthread_mutexattr_destroy(&attr); }

}

namespace plat {

  const pthread_mutexattr_t* recursiveMutexAttr() {
    static std::once_flag once;
    // Threads that arrive during the first call wait here until attr is ready.
    std::call_once(once, [] {
      pthread_mutexattr_init(&attr);
      if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) != 0) {
        fputs("WARNING: system libpthread has no recursive mutexes; deadlock may result.", stderr);
        fflush(stderr);
      }
      atexit(destroyAttr);
    });
    return &attr;
  }

  Mutex::Mutex() {
    int err = pthread_mutex_init(&mutex, recursiveMutexAttr());
    // pthread functions return their error code instead of setting errno, so err is passed on
    // directly.
    if (err) throw SystemException("pthread_mutex_init", err);
  }

  Mutex::~Mutex() { pthread_mutex_destroy(&mutex); }

  void Mutex::lock() { pthread_mutex_lock(&mutex); }

  void Mutex::unlock() { pthread_mutex_unlock(&mutex); }

  Condition::Condition(Mutex& m) : mutex(m) {
    int err = pthread_cond_init(&cond, nullptr);
    if (err) throw SystemException("pthread_cond_init", err);
  }

  Condition::~Condition() { pthread_cond_destroy(&cond); }

  bool Condition::wait(int timeoutMs) {
    if (timeoutMs != -1) {
      AssertionFail fail("timeoutMs == -1", __FILE__, __LINE__);
      fail.addDetail("Condition timed wait not implemented yet");
      fatalError(fail);
    }
    // Wake-ups may be spurious: the caller rechecks its own state in a loop, since the result says
    // nothing about it.
    pthread_cond_wait(&cond, mutex.native());
    return true;
  }

  void Condition::signal() { pthread_cond_signal(&cond); }

  void Condition::broadcast() { pthread_cond_broadcast(&cond); }

}
