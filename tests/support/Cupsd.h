#ifndef TESTS_SUPPORT_CUPSD_H
#define TESTS_SUPPORT_CUPSD_H

#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace zortest {

// A private print server for a test: cupsd in the foreground
// with its configuration, spool and logs in a scratch folder, listening
// only on a socket there. While it lives CUPS_SERVER names that socket and
// HOME is the process's private print home, so user options stay private
// too. Stopped and reaped on destruction, which restores both.
//
// Queues use a PPD (A4 default, Letter) whose filter appends one line per
// job, "<title>|<options>|<content type>|<second line of the document>",
// to jobsLog() and passes the document through to the queue's file:
// device, output(queue).
//
// One at a time per test process; each points the client library at
// itself, so the tests of one program may each have their own.
class Cupsd {
public:
  // Throws std::runtime_error when cupsd does not come up.
  Cupsd();
  ~Cupsd();
  Cupsd(const Cupsd&) = delete;
  Cupsd& operator=(const Cupsd&) = delete;

  void addQueue(const std::string& name, bool makeDefault = true);
  // Sets a user option of the queue ("media=A4"), as lpoptions would.
  void setUserOption(const std::string& queue, const std::string& option);
  // cupsreject / cupsaccept.
  void accept(const std::string& queue, bool on);

  std::string output(const std::string& queue) const;
  std::string jobsLog() const { return dir_.at("out/jobs.log"); }
  // The lines of jobsLog(), once at least count jobs have gone through the
  // filter, or what there is after timeoutMs.
  std::vector<std::string> waitForJobs(size_t count, int timeoutMs = kEventDeadline.count()) const;
  const std::string& socket() const { return socket_; }

  // Runs the tests of this program that the filter names in a child whose
  // private mount namespace hides the CUPS client library, with
  // ZOR_CUPS_HIDDEN set there; returns the child's exit status (0 when
  // they passed), or -1 when the namespace cannot be made.
  static int runWithoutCups(const std::string& gtestFilter);
  // Whether this process is such a child.
  static bool cupsHidden();
  // The real path of the CUPS client library, "" when it cannot be loaded.
  static std::string clientLibrary();
  const std::string& folder() const { return dir_.path(); }

private:
  void stop();

  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  ScratchDir dir_{"zorCups"};
  std::string socket_;
  pid_t pid_ = -1;
  Saved savedServer_{"CUPS_SERVER", false, ""};
  Saved savedHome_{"HOME", false, ""};
  std::vector<std::string> userOptions_;
};

} // namespace zortest

#endif
