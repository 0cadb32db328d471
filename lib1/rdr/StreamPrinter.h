#ifndef LIB1_RDR_STREAMPRINTER_H
#define LIB1_RDR_STREAMPRINTER_H

#include "lib1/plat/Exception.h"
#include "lib1/rdr/OutStream.h"

#include <cstdarg>

namespace rdr {

  // Prints text to an output stream. Every operation leaves an uncounted
  // NUL at the stream's write position, so a memory stream written only
  // through a printer always holds a terminated text.
  class StreamPrinter {
  public:
    explicit StreamPrinter(OutStream* out) : os(out) {}

    // len < 0: the whole text; otherwise up to len bytes, stopping at a NUL.
    void print(const char* text, int len = -1);
    void printf(const char* format, ...) PLAT_PRINTF(2, 3);
    void vprintf(const char* format, va_list ap);
    void printChar(char c);
    void printFill(char c, int n);

  private:
    void terminate();

    OutStream* os;
  };

}

#endif
