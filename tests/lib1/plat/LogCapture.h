#ifndef TESTS_LIB1_PLAT_LOGCAPTURE_H
#define TESTS_LIB1_PLAT_LOGCAPTURE_H

#include "lib1/plat/LogWriter.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Records the lines of one named log writer while it lives, as
// "<level> <text>" when withLevels is set. Loggers stay in the process-wide
// list for good, so one recorder serves every capture. Threads may log
// into it while count() reads.
class LogCapture {
public:
  explicit LogCapture(const char* writerName, bool withLevels = false, int level = 100) {
    recorder().lines.clear();
    recorder().withLevels = withLevels;
    for (plat::LogWriter* w = plat::LogWriter::first(); w; w = w->next)
      if (strcmp(w->name, writerName) == 0) writer = w;
    saved = writer->target;
    savedLevel = writer->level;
    writer->setLogger(&recorder(), level);
  }
  ~LogCapture() { writer->setLogger(saved, savedLevel); }
  std::vector<std::string>& lines() { return recorder().lines; }
  // How many lines hold the text.
  int count(const std::string& part) {
    std::lock_guard<std::mutex> lock(recorder().mutex);
    int n = 0;
    for (const std::string& l : recorder().lines) n += l.find(part) != std::string::npos;
    return n;
  }

private:
  struct Recorder : plat::Logger {
    Recorder() : plat::Logger("capture") {}
    void write(int level, const char*, const char* text) override {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(withLevels ? std::to_string(level) + " " + text : std::string(text));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    bool withLevels = false;
  };
  static Recorder& recorder() {
    static Recorder r;
    return r;
  }
  plat::LogWriter* writer = nullptr;
  plat::Logger* saved = nullptr;
  int savedLevel = 0;
};

#endif
