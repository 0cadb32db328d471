/*
 * Redirects every log writer of a given name into a list of levels and texts, and gives each its
 * former target and level back on destruction. The list is shared by all captures and emptied by
 * the constructor, so a new capture also discards what an earlier one recorded.
 */
#ifndef TESTS_LIB1_IO_LOGCAPTURE_H
#define TESTS_LIB1_IO_LOGCAPTURE_H

#include "lib1/plat/LogWriter.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Records what the writers of one log name write while it lives. Loggers
// join a process-wide list for good, so one recorder serves every capture.
class LogCapture {
public:
  explicit LogCapture(const char* logName) {
    recorder().lines.clear();
    for (plat::LogWriter* w = plat::LogWriter::first(); w; w = w->next) {
      if (strcmp(w->name, logName) != 0) continue;
      // Must come before setLogger, which overwrites both values.
      saved.emplace_back(w, std::make_pair(w->target, w->level));
      w->setLogger(&recorder(), 100);
    }
  }
  ~LogCapture() {
    for (auto& s : saved) s.first->setLogger(s.second.first, s.second.second);
  }
  const std::vector<std::pair<int, std::string>>& lines() const { return recorder().lines; }
  // Counts lines whose whole text is equal; a negative level accepts any level.
  int count(const std::string& text, int level = -1) const {
    int n = 0;
    for (auto& l : lines())
      if (l.second == text && (level < 0 || l.first == level)) n++;
    return n;
  }
  bool has(const std::string& text, int level = -1) const { return count(text, level) > 0; }

private:
  struct Recorder : plat::Logger {
    Recorder() : plat::Logger("capture") {}
    void write(int level, const char*, const char* text) override {
      lines.emplace_back(level, text);
    }
    std::vector<std::pair<int, std::string>> lines;
  };
  static Recorder& recorder() {
    // Created on first use and kept until the program ends.
    static Recorder r;
    return r;
  }
  std::vector<std::pair<plat::LogWriter*, std::pair<plat::Logger*, int>>> saved;
};

#endif
