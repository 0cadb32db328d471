/*
 * Writes text into an output stream and leaves a NUL at the write position without advancing over
 * it, so the next write replaces it. Formatted text is built directly in the stream's window:
 * vprintf guesses a size, formats, and tries again with more room until the text fits.
 */
#include "lib1/rdr/StreamPrinter.h"

#include <cstdio>
#include <cstring>

namespace rdr {

  void StreamPrinter::terminate() {
    if (os->avail() == 0) os->overrun(1, 1);
    *os->getPtr() = 0;
  }

  void StreamPrinter::print(const char* text, int len) {
    size_t n = len < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(len));
    os->writeBytes(text, n);
    terminate();
  }

  void StreamPrinter::printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
  }

  void StreamPrinter::vprintf(const char* format, va_list ap) {
    size_t estimate = strlen(format);
    for (;;) {
      if (os->avail() < estimate + 1) os->overrun(static_cast<int>(estimate + 1), 1);
      size_t room = os->avail();
      va_list copy;
      // vsnprintf uses up its argument list, so each attempt needs a fresh copy.
      va_copy(copy, ap);
      int n = vsnprintf(reinterpret_cast<char*>(os->getPtr()), room, format, copy);
      va_end(copy);
      if (n < 0) {
        // A conversion that fails for good must not grow the estimate forever.
        if (estimate > (1u << 20)) throw plat::Exception("StreamPrinter: formatting failed");
        estimate = estimate * 2 + 1;
      } else if (static_cast<size_t>(n) < room) {
        // Only now does the text count as written; n leaves out the NUL.
        os->setPtr(os->getPtr() + n);
        return;
      } else {
        // n is the exact length: 500 characters that met 100 bytes of room make the next round ask
        // for 501.
        estimate = static_cast<size_t>(n);
      }
    }
  }

  void StreamPrinter::printChar(char c) {
    os->writeU8(static_cast<uint8_t>(c));
    terminate();
  }

  void StreamPrinter::printFill(char c, int n) {
    for (int i = 0; i < n; i++) os->writeU8(static_cast<uint8_t>(c));
    terminate();
  }

}
