#ifndef LIB1_PLAT_TIMER_H
#define LIB1_PLAT_TIMER_H

#include <cstdint>

namespace plat {

  class TimerManager;

  // A timer record embedded in its owner and armed on the calling thread's
  // TimerManager. It is running exactly while it is armed on a manager.
  class Timer {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // Returning true asks for the timer to run again after its interval.
      virtual bool timerExpired(Timer* timer) = 0;
    };

    explicit Timer(Callback* callback = nullptr) : callback(callback) {}
    // Stops the timer, so that a forgotten stop cannot leave a dangling
    // record on the manager.
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops the timer if it runs, then arms it on the calling thread's
    // current manager; 0 ms fires on that thread's next processTimers.
    void start(int ms);
    void stop();
    bool isRunning() const { return manager != nullptr; }
    // Due minus the current monotonic time; negative when overdue.
    int64_t ticksLeft() const;
    int getInterval() const { return interval; }

    int64_t due = 0;
    int interval = 0;
    Callback* callback;
    TimerManager* manager = nullptr;
  };

}

#endif
