#ifndef LIB1_PLAT_LOGWRITER_H
#define LIB1_PLAT_LOGWRITER_H

#include "lib1/plat/Exception.h"

#include <cstdarg>

namespace plat {

  // A log destination.
  class Logger {
  public:
    explicit Logger(const char* name);
    virtual ~Logger() {}
    virtual void write(int level, const char* logName, const char* text) = 0;
    void vwrite(int level, const char* logName, const char* format, va_list ap);

    const char* name;
    Logger* next;
  };

  // The named log channel of one source file or class. A message of level L
  // is written when the writer has a target and a level of at least L.
  class LogWriter {
  public:
    explicit LogWriter(const char* name);
    virtual ~LogWriter() {}
    virtual void setLogger(Logger* target, int level);

    void error(const char* format, ...) PLAT_PRINTF(2, 3);
    void info(const char* format, ...) PLAT_PRINTF(2, 3);
    void debug(const char* format, ...) PLAT_PRINTF(2, 3);
    void verbose(const char* format, ...) PLAT_PRINTF(2, 3);
    void vwrite(int level, const char* format, va_list ap);

    bool enabled(int l) const { return target && level >= l; }

    static LogWriter* first();

    const char* name;
    int level;
    Logger* target;
    LogWriter* next;
  };

}

#endif
