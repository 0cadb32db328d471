/*
 * Stands in for a user interface by writing print progress and errors to the log and answering
 * every question with yes.
 */
#include "libs/print/LogPrintReports.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Timer.h"

namespace {

  plat::LogWriter vlog("PrintReports");

  class TimedYes : public print::PrintReports::Prompt, public plat::Timer::Callback {
  public:
    explicit TimedYes(print::PrintReports::PromptCallback* cb) : callback(cb), timer(this) {
      // The answer comes from the timer and not from inside ask(), so the caller has the returned
      // prompt before promptAnswered() runs. The callback has to live until then.
      timer.start(0);
    }
    bool timerExpired(plat::Timer*) override {
      callback->promptAnswered(true);
      return false;
    }
    print::PrintReports::PromptCallback* callback;
    plat::Timer timer;
  };

}

namespace print {

  bool LogPrintReports::setProgress(uint32_t percent) {
    vlog.info("Print job %u%% transferred", percent);
    return true;
  }

  void LogPrintReports::jobFinished() { vlog.info("Print job transferred"); }

  void LogPrintReports::printError(const char* text) { vlog.error("%s", text); }

  PrintReports::Prompt* LogPrintReports::ask(const char* text, PromptCallback* callback) {
    vlog.info("%s - yes", text);
    return new TimedYes(callback);
  }

}
