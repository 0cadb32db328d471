#ifndef LIB1_PLAT_LOGWRITER_H
#define LIB1_PLAT_LOGWRITER_H

#include "lib1/plat/Exception.h"

#include <cstdarg>
#include <cstdio>

namespace plat {

  // A log destination, found by name from the "Log" parameter. It joins the
  // process-wide list when made and leaves it when destroyed, switching off
  // every writer that still points to it.
  class Logger {
  public:
    explicit Logger(const char* name);
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // One line's text, already cut and escaped.
    virtual void write(int level, const char* logName, const char* text) = 0;
    // Formats into at most 4095 bytes (cut between UTF-8 characters) and
    // escapes with '~' when the text is not plain printable ASCII.
    void vwrite(int level, const char* logName, const char* format, va_list ap);

    // The logger of that name, ignoring case, or null.
    static Logger* find(const char* name);
    // The newest logger; the others follow through next.
    static Logger* first();
    // "  <name>" per line, newest first.
    static void printNames(FILE* out);

    const char* name;
    Logger* next;

  protected:
    // Leaves the list and detaches writers; a subclass calls it before it
    // tears down what write uses.
    void unregister();

  private:
    bool registered;
  };

  // The named log channel of one source file or class. A message of level L
  // is written when the writer has a target and a level of at least L.
  // Writers are off until the "Log" parameter is first applied.
  class LogWriter {
  public:
    explicit LogWriter(const char* name);
    virtual ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;
    virtual void setLogger(Logger* target, int level);

    void error(const char* format, ...) PLAT_PRINTF(2, 3);
    void info(const char* format, ...) PLAT_PRINTF(2, 3);
    void debug(const char* format, ...) PLAT_PRINTF(2, 3);
    void verbose(const char* format, ...) PLAT_PRINTF(2, 3);
    // Called only after the level test.
    void vwrite(int level, const char* format, va_list ap);

    bool enabled(int l) const { return target && level >= l; }

    // "<log pattern>:<target>:<level>"; bad elements are reported on
    // standard error.
    static void applyLogElement(const char* element);
    // Switches every writer off, then applies each element of "Log".
    static void applyLogParam();
    // Every writer's name, comma-separated and wrapped at width.
    static void printNames(int width, FILE* out);

    static LogWriter* first();

    const char* name;
    int level;
    Logger* target;
    LogWriter* next;
  };

}

#endif
