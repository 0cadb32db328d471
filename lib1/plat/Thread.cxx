/*
 * Wraps a POSIX thread in an object whose state, guarded by its mutex, decides what start, join
 * and deletion may do. start launches body, which runs the runner, logs a caught exception and
 * records the end. The object is freed either by its owner, with the destructor joining first, or,
 * after setDeleteOnExit, by the thread itself. A thread-local pointer lets current find the
 * caller's object.
 */
#include "lib1/plat/Thread.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"

#include <cstring>
#include <exception>

namespace {

  plat::LogWriter vlog("Threading");

  thread_local plat::Thread* currentThread = nullptr;

  std::unique_ptr<char[]> copyName(const char* name) {
    if (!name) name = "";
    size_t len = strlen(name);
    std::unique_ptr<char[]> copy(new char[len + 1]);
    memcpy(copy.get(), name, len + 1);
    return copy;
  }

}

namespace plat {

  Thread::Thread(const char* n, ThreadRunner* r)
    : name(copyName(n)), id(0), runner(r), state(Created), deleteOnExit(false) {
    log("created");
  }

  Thread::Thread(pthread_t nativeId)
    : name(copyName("Native")), id(nativeId), runner(nullptr), state(Native), deleteOnExit(false) {
    log("native");
  }

  Thread::~Thread() {
    log("destroy");
    join();
    log("destroyed");
  }

  void Thread::log(const char* verb, const char* detail) {
    vlog.debug("%-9s %s %lx%s%s", verb, name.get(), static_cast<unsigned long>(id),
               detail ? ": " : "", detail ? detail : "");
  }

  Thread::State Thread::getState() {
    MutexLock lock(mutex);
    return state;
  }

  void Thread::start() {
    MutexLock lock(mutex);
    if (state != Created) return;
    state = Started;
    int err = pthread_create(&id, nullptr, body, this);
    if (err) {
      state = Created;
      id = 0;
      log("failed", "pthread_create");
      throw SystemException("pthread_create", err);
    }
  }

  void Thread::run() {
    if (runner) runner->run(this);
  }

  void* Thread::body(void* arg) {
    Thread* self = static_cast<Thread*>(arg);
    currentThread = self;
    // The creating thread writes id after the thread may already run.
    {
      MutexLock lock(self->mutex);
    }
    self->log("started");
    try {
      self->run();
      self->log("stopped");
    } catch (const Exception& e) {
      self->log("failed", e.str());
    } catch (const std::exception& e) {
      self->log("failed", e.what());
    }
    bool selfDelete;
    {
      // Setting Stopped and reading deleteOnExit under one lock leaves a single deleter:
      // setDeleteOnExit either sets the flag before this, and body deletes, or finds the thread
      // ended and deletes the object itself.
      MutexLock lock(self->mutex);
      self->state = Stopped;
      selfDelete = self->deleteOnExit;
    }
    if (selfDelete) {
      // Nobody will join this thread, so it is detached to let the system reclaim it. The
      // destructor's join returns at once because deleteOnExit is set.
      pthread_detach(pthread_self());
      currentThread = nullptr;
      delete self;
    }
    return nullptr;
  }

  Thread* Thread::join() {
    {
      MutexLock lock(mutex);
      if (state == Native || deleteOnExit) return nullptr;
      if (state == Joined) return this;
    }
    log("join");
    // The mutex is free during the wait, since the ending thread needs it to record Stopped. A
    // thread never started has id 0 and goes straight to Joined, after which start does nothing.
    if (id != 0) pthread_join(id, nullptr);
    {
      MutexLock lock(mutex);
      state = Joined;
    }
    log("joined");
    return this;
  }

  void Thread::setDeleteOnExit() {
    bool ended;
    {
      MutexLock lock(mutex);
      if (state == Native || deleteOnExit) return;
      ended = state == Stopped || state == Joined;
      if (!ended) deleteOnExit = true;
    }
    if (ended) delete this;
  }

  Thread* Thread::current() {
    if (!currentThread) currentThread = new Thread(pthread_self());
    return currentThread;
  }

}
