#include "lib1/plat/LogWriter.h"

#include <cstdio>

namespace {
  plat::LogWriter*& writers() {
    static plat::LogWriter* head = nullptr;
    return head;
  }
  plat::Logger*& loggers() {
    static plat::Logger* head = nullptr;
    return head;
  }
}

namespace plat {

  Logger::Logger(const char* n) : name(n), next(loggers()) { loggers() = this; }

  void Logger::vwrite(int level, const char* logName, const char* format, va_list ap) {
    char buf[4096];
    vsnprintf(buf, sizeof(buf), format, ap);
    write(level, logName, buf);
  }

  LogWriter::LogWriter(const char* n) : name(n), level(0), target(nullptr), next(writers()) {
    writers() = this;
  }

  LogWriter* LogWriter::first() { return writers(); }

  void LogWriter::setLogger(Logger* t, int l) {
    target = t;
    level = l;
  }

  void LogWriter::vwrite(int l, const char* format, va_list ap) {
    if (target) target->vwrite(l, name, format, ap);
  }

#define PLAT_LOG_LEVEL(member, l)                   \
  void LogWriter::member(const char* format, ...) { \
    if (!enabled(l)) return;                        \
    va_list ap;                                     \
    va_start(ap, format);                           \
    vwrite(l, format, ap);                          \
    va_end(ap);                                     \
  }
  PLAT_LOG_LEVEL(error, 0)
  PLAT_LOG_LEVEL(info, 30)
  PLAT_LOG_LEVEL(debug, 100)
  PLAT_LOG_LEVEL(verbose, 110)

}
