/*
 * Counts the ConfigureWindow requests and the changes of WM_NORMAL_HINTS that a window's own
 * client makes on it, as the X server reports them through the RECORD extension. A reader thread
 * sits in XRecordEnableContext() on data_, which calls intercepted() with each report, while
 * control_ creates, queries and disables the context. The constructor returns only when recording
 * is on, so requests made afterwards are counted.
 */
#include "tests/support/RequestCounter.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>

#include <cstring>
#include <stdexcept>

namespace zortest {

RequestCounter::RequestCounter(const std::string& display, Window window) : window_(window)
{
  control_ = XOpenDisplay(display.c_str());
  // A second connection, because the one that enables the context is tied up until recording ends.
  data_ = XOpenDisplay(display.c_str());
  int major = 0, minor = 0;
  if (!control_ || !data_ || !XRecordQueryVersion(control_, &major, &minor)) {
    if (control_) XCloseDisplay(control_);
    if (data_) XCloseDisplay(data_);
    throw std::runtime_error("no RECORD extension on " + display);
  }
  XRecordRange* range = XRecordAllocRange();
  // The range takes in the request codes between the two as well, so intercepted() still has to
  // sort them.
  range->core_requests.first = X_ConfigureWindow;
  range->core_requests.last = X_ChangeProperty;
  // Any resource of a client names that client.
  XRecordClientSpec client = window;
  context_ = XRecordCreateContext(control_, 0, &client, 1, &range, 1);
  XFree(range);
  XSync(control_, False);
  if (!context_) {
    XCloseDisplay(control_);
    XCloseDisplay(data_);
    throw std::runtime_error("no RECORD context on " + display);
  }
  // Blocks until the context is disabled.
  reader_ = std::thread([this] {
    XRecordEnableContext(data_, context_, intercepted, reinterpret_cast<XPointer>(this));
  });
  // Counting has begun once the context answers as enabled.
  for (;;) {
    XRecordState* state = nullptr;
    bool enabled = XRecordGetContext(control_, context_, &state) && state && state->enabled;
    if (state) XRecordFreeState(state);
    if (enabled) break;
    std::this_thread::yield();
  }
}

RequestCounter::~RequestCounter()
{
  // Disabling lets the reader's call return; only then can the join end and the context be freed.
  XRecordDisableContext(control_, context_);
  XSync(control_, False);
  reader_.join();
  XRecordFreeContext(control_, context_);
  XCloseDisplay(control_);
  XCloseDisplay(data_);
}

void RequestCounter::intercepted(XPointer selfPointer, XRecordInterceptData* data)
{
  RequestCounter* self = reinterpret_cast<RequestCounter*>(selfPointer);
  // The records come in the recorded client's byte order, which on one
  // machine is the test's.
  const size_t length = data->category == XRecordFromClient ? size_t(data->data_len) * 4 : 0;
  const unsigned char* request = data->data;
  CARD32 window = 0, property = 0;
  // Both requests carry the window at byte 4, and ChangeProperty its property at byte 8. Reports
  // that are not client requests have length 0 and count nothing.
  if (length >= 8) std::memcpy(&window, request + 4, sizeof(window));
  if (length >= 12) std::memcpy(&property, request + 8, sizeof(property));
  if (length >= 8 && window == self->window_) {
    if (request[0] == X_ConfigureWindow)
      self->configures_++;
    else if (request[0] == X_ChangeProperty && property == XA_WM_NORMAL_HINTS)
      self->hintChanges_++;
  }
  XRecordFreeData(data);
}

} // namespace zortest
