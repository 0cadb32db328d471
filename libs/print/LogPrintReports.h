#ifndef LIBS_PRINT_LOGPRINTREPORTS_H
#define LIBS_PRINT_LOGPRINTREPORTS_H

#include "libs/print/PrintReports.h"

namespace print {

  // Reports for a viewer without windows: progress and failures go to the
  // log, nothing is cancelled, and a question is answered Yes from a
  // zero-delay timer, since nobody could answer it.
  class LogPrintReports : public PrintReports {
  public:
    bool setProgress(uint32_t percent) override;
    void jobFinished() override;
    void printError(const char* text) override;
    Prompt* ask(const char* text, PromptCallback* callback) override;
  };

}

#endif
