#ifndef LIBS_PRINT_PRINTPROGRESSCALLBACK_H
#define LIBS_PRINT_PRINTPROGRESSCALLBACK_H

#include <cstdint>

namespace print {

  // How the printing engine reports a job's download to the print module.
  class PrintProgressCallback {
  public:
    virtual ~PrintProgressCallback() {}
    // The current job share has reached percent (0 to 100); false cancels it.
    virtual bool progress(uint32_t percent) = 0;
    // The job share is downloaded completely.
    virtual void finished() = 0;
  };

  class UnixPrintErrorCallback {
  public:
    virtual ~UnixPrintErrorCallback() {}
    // A document failed to print; the text is for the user.
    virtual void printError(const char* text) = 0;
  };

  class UnixPrintProgressCallback : public PrintProgressCallback, public UnixPrintErrorCallback {};

}

#endif
