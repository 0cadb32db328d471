#ifndef TESTS_SUPPORT_LOGCAPTURE_H
#define TESTS_SUPPORT_LOGCAPTURE_H

#include "lib1/plat/LogWriter.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zortest {

// Records the lines of every log writer of one name while it lives (several
// source files may share a log name), as "<level> <text>" when withLevels is
// set, up to the given level. One recorder serves every capture; threads may
// log into it while count() reads. The writers' previous destinations and
// levels come back at the end.
class LogCapture {
public:
  explicit LogCapture(const char* writerName, bool withLevels = false, int level = 100) {
    Recorder& r = recorder();
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      r.lines.clear();
      r.entries.clear();
      r.withLevels = withLevels;
    }
    for (plat::LogWriter* w = plat::LogWriter::first(); w; w = w->next) {
      if (strcmp(w->name, writerName) != 0) continue;
      saved.push_back({w, w->target, w->level});
      w->setLogger(&r, level);
    }
    if (saved.empty()) throw std::logic_error(std::string("no log writer named ") + writerName);
  }
  ~LogCapture() {
    for (const Saved& s : saved) s.writer->setLogger(s.target, s.level);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Read once the logging threads are done.
  std::vector<std::string>& lines() { return recorder().lines; }
  // Each line's level and bare text, in order.
  const std::vector<std::pair<int, std::string>>& entries() const { return recorder().entries; }

  // How many lines hold the text.
  int count(const std::string& part) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    int n = 0;
    for (const std::string& l : r.lines) n += l.find(part) != std::string::npos;
    return n;
  }
  // How many lines are exactly the text, logged at that level.
  int count(const std::string& line, int level) const {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    int n = 0;
    for (const auto& e : r.entries) n += e.first == level && e.second == line;
    return n;
  }
  // Whether a line is exactly the text, at that level unless it is -1.
  bool has(const std::string& line, int level = -1) const {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& e : r.entries)
      if (e.second == line && (level < 0 || e.first == level)) return true;
    return false;
  }

private:
  struct Recorder : plat::Logger {
    Recorder() : plat::Logger("capture") {}
    void write(int level, const char*, const char* text) override {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(withLevels ? std::to_string(level) + " " + text : std::string(text));
      entries.emplace_back(level, text);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::pair<int, std::string>> entries;
    bool withLevels = false;
  };
  static Recorder& recorder() {
    static Recorder r;
    return r;
  }

  struct Saved {
    plat::LogWriter* writer;
    plat::Logger* target;
    int level;
  };
  std::vector<Saved> saved;
};

} // namespace zortest

#endif
