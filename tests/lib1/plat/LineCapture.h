#ifndef TESTS_LIB1_PLAT_LINECAPTURE_H
#define TESTS_LIB1_PLAT_LINECAPTURE_H

#include "lib1/plat/LogWriter.h"

#include <cstring>
#include <string>
#include <vector>

// Records the lines of one named log writer, in order, while it lives, as
// "<level> <text>" when withLevels is set. Loggers stay in the process-wide
// list for good, so one recorder serves every capture.
class LineCapture {
public:
  explicit LineCapture(const char* writerName, bool withLevels = false) {
    recorder().lines.clear();
    recorder().withLevels = withLevels;
    for (plat::LogWriter* w = plat::LogWriter::first(); w; w = w->next)
      if (strcmp(w->name, writerName) == 0) writer = w;
    saved = writer->target;
    savedLevel = writer->level;
    writer->setLogger(&recorder(), 100);
  }
  ~LineCapture() { writer->setLogger(saved, savedLevel); }
  std::vector<std::string>& lines() { return recorder().lines; }

private:
  struct Recorder : plat::Logger {
    Recorder() : plat::Logger("lineCapture") {}
    void write(int level, const char*, const char* text) override {
      lines.push_back(withLevels ? std::to_string(level) + " " + text : std::string(text));
    }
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
