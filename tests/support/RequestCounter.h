#ifndef TESTS_SUPPORT_REQUESTCOUNTER_H
#define TESTS_SUPPORT_REQUESTCOUNTER_H

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <atomic>
#include <string>
#include <thread>

namespace zortest {

// Counts, through the display's RECORD extension, the requests the client
// owning a window makes on that window which a window manager acts on:
// configure requests (moves and resizes of a top-level window become
// these) and changes of its size hints (WM_NORMAL_HINTS). Counting starts
// on construction; a thread of its own reads the records, so that a flood
// of them never waits on the test.
class RequestCounter {
public:
  // Throws std::runtime_error without the extension.
  RequestCounter(const std::string& display, Window window);
  ~RequestCounter();
  RequestCounter(const RequestCounter&) = delete;
  RequestCounter& operator=(const RequestCounter&) = delete;

  int configures() const { return configures_; }
  int hintChanges() const { return hintChanges_; }

private:
  static void intercepted(XPointer self, XRecordInterceptData* data);

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  Window window_;
  std::atomic<int> configures_{0};
  std::atomic<int> hintChanges_{0};
  std::thread reader_;
};

} // namespace zortest

#endif
