#ifndef LIBS_PRINT_PRINTREPORTS_H
#define LIBS_PRINT_PRINTREPORTS_H

#include <cstdint>

namespace print {

  // What the print module shows the user: a job's download progress with a
  // way to cancel it, print failures, and the question asked before a
  // session closes during a job. DialogPrintReports shows them in windows,
  // LogPrintReports where there are none.
  class PrintReports {
  public:
    class Prompt {
    public:
      // Closes the question without an answer.
      virtual ~Prompt() {}
    };
    class PromptCallback {
    public:
      virtual ~PromptCallback() {}
      // Called later, never from within ask.
      virtual void promptAnswered(bool yes) = 0;
    };

    virtual ~PrintReports() {}
    // Shows percent (0 to 100) of the current job; false once the user has
    // cancelled it since the last report.
    virtual bool setProgress(uint32_t percent) = 0;
    // The job is downloaded: the progress goes, and an earlier cancel no
    // longer counts.
    virtual void jobFinished() = 0;
    // A document failed; the text is for the user. May wait for the user.
    virtual void printError(const char* text) = 0;
    // A yes/no question, No by default; the caller owns the result.
    virtual Prompt* ask(const char* text, PromptCallback* callback) = 0;
  };

}

#endif
