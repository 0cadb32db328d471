#ifndef TESTS_SUPPORT_LOGCAPTURE_H
#define TESTS_SUPPORT_LOGCAPTURE_H

#include "lib1/plat/LogWriter.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zortest {

// Records the lines of one named log writer while it lives, as
// "<level> <text>" when withLevels is set, up to the given level. One
// recorder serves every capture; threads may log into it while count()
// reads. The writer's previous destination and level come back at the end.
class LogCapture {
public:
  explicit LogCapture(const char* writerName, bool withLevels = false, int level = 100) {
    for (plat::LogWriter* w = plat::LogWriter::first(); w; w = w->next)
      if (strcmp(w->name, writerName) == 0) writer = w;
    if (!writer) throw std::logic_error(std::string("no log writer named ") + writerName);
    Recorder& r = recorder();
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      r.lines.clear();
      r.withLevels = withLevels;
    }
    saved = writer->target;
    savedLevel = writer->level;
    writer->setLogger(&r, level);
  }
  ~LogCapture() { writer->setLogger(saved, savedLevel); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Read once the logging threads are done.
  std::vector<std::string>& lines() { return recorder().lines; }
  // How many lines hold the text.
  int count(const std::string& part) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    int n = 0;
    for (const std::string& l : r.lines) n += l.find(part) != std::string::npos;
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

} // namespace zortest

#endif
