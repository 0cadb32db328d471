/*
 * Routes log messages from named writers to named loggers. Both kinds of object put themselves on
 * a global list when constructed, and the "Log" parameter, a comma-separated list of
 * pattern:logger:level, joins them by name at each change. A message goes from the writer to its
 * target's vwrite, which formats and escapes it before calling write. Neither side owns the other,
 * so a logger that goes away first detaches its writers.
 */
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Utf8.h"

#include <cstring>
#include <strings.h>

namespace {

  // Constant-initialised, so writers and loggers made by any static
  // initialiser find the lists ready.
  plat::LogWriter* writers = nullptr;
  plat::Logger* loggers = nullptr;

  plat::StringParameter logParam("Log", plat::TextKey("plat_param_log"), "", false);

  class LogParameterChangedCallback : public plat::ParameterChangedCallback {
  public:
    LogParameterChangedCallback() { logParam.addCallback(this); }
    ~LogParameterChangedCallback() override { logParam.removeCallback(this); }
    void parameterChanged(plat::ConfigParameter*, int) override { plat::LogWriter::applyLogParam(); }
  };
  // Must stay below logParam: statics in one file are built in order and destroyed in reverse, so
  // the parameter exists both when the callback is added and when it is removed.
  LogParameterChangedCallback logParamCallback;

  // True when text can be written as it is. '~' fails although it is printable, because it is the
  // escape character and must itself be escaped to stay unambiguous. Line feeds and bytes above
  // 0x7E fail as well.
  bool plainAscii(const char* text) {
    for (const char* p = text; *p; p++)
      if (*p < 0x20 || *p > 0x7E || *p == '~') return false;
    return true;
  }

  // Follows the links rather than the items, so the head needs no special case. An item that is
  // not in the list changes nothing.
  template<class T> void unlink(T*& head, T* item) {
    for (T** link = &head; *link; link = &(*link)->next)
      if (*link == item) {
        *link = item->next;
        return;
      }
  }

}

namespace plat {

  // Logger

  Logger::Logger(const char* n) : name(n), next(loggers), registered(true) { loggers = this; }

  Logger::~Logger() { unregister(); }

  void Logger::unregister() {
    // The destructor calls this again after an explicit call, and the flag makes the second one do
    // nothing.
    if (!registered) return;
    registered = false;
    unlink(loggers, this);
    // Writers keep a plain pointer to their logger, which would dangle once it is gone.
    for (LogWriter* w = writers; w; w = w->next)
      if (w->target == this) w->setLogger(nullptr, 0);
  }

  void Logger::vwrite(int level, const char* logName, const char* format, va_list ap) {
    // Formatted text has to fit this buffer; escaping comes afterwards into a string of its own,
    // so it may grow longer.
    char text[4096];
    text[0] = '\0';
    plat::vappendFormat(text, sizeof(text), format, ap);
    if (plainAscii(text)) {
      write(level, logName, text);
      return;
    }
    String escaped = escapeNonPrintable(text, '~');
    write(level, logName, escaped.get());
  }

  // Ignores case. New loggers go to the front of the list, so of two with equal names the later
  // one is found.
  Logger* Logger::find(const char* n) {
    for (Logger* l = loggers; l; l = l->next)
      if (strcasecmp(l->name, n) == 0) return l;
    return nullptr;
  }

  Logger* Logger::first() { return loggers; }

  void Logger::printNames(FILE* out) {
    for (Logger* l = loggers; l; l = l->next) fprintf(out, "  %s\n", l->name);
  }

  // LogWriter

  LogWriter::LogWriter(const char* n) : name(n), level(0), target(nullptr), next(writers) {
    writers = this;
  }

  // A writer that ends before the program (a local one in a test) must not
  // stay in the list that every "Log" change walks.
  // A static writer used by a later static destructor must write nothing.
  LogWriter::~LogWriter() {
    unlink(writers, this);
    target = nullptr;
  }

  LogWriter* LogWriter::first() { return writers; }

  void LogWriter::setLogger(Logger* t, int l) {
    target = t;
    level = l;
  }

  void LogWriter::vwrite(int l, const char* format, va_list ap) {
    // Without a target the message is dropped.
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
#undef PLAT_LOG_LEVEL

  void LogWriter::applyLogElement(const char* element) {
    if (!element || !*element) return;
    String copy = strDup(element);
    char* cursor = copy.buf();
    const char* pattern = strSplit(cursor, ':');
    const char* targetName = strSplit(cursor, ':');
    const char* levelText = cursor;
    int l = 0;
    // The cursor is null when the text ran out of colons, so a missing level is reported like a
    // malformed or negative one, and no writer changes.
    if (!levelText || !parseInt(&l, levelText, 10) || l < 0) {
      fprintf(stderr, "Failed to parse log param element: '%s'\n", element);
      return;
    }
    Logger* logger = nullptr;
    if (*targetName) {
      logger = Logger::find(targetName);
      if (!logger) fprintf(stderr, "No logger found: '%s'\n", targetName);
    }
    for (LogWriter* w = writers; w; w = w->next)
      if (wildcardMatch(pattern, w->name, false, WildcardStar)) w->setLogger(logger, l);
  }

  void LogWriter::applyLogParam() {
    // Detaches every writer first, so that a writer no longer named in the setting falls silent.
    // Elements then apply in order, and a later match overrides an earlier one.
    applyLogElement("*::0");
    String value = strDup(logParam.getValueText());
    char* cursor = value.buf();
    while (cursor) applyLogElement(strSplit(cursor, ','));
  }

  void LogWriter::printNames(int width, FILE* out) {
    DString text;
    int room = 0;
    for (LogWriter* w = writers; w; w = w->next) {
      int length = static_cast<int>(strlen(w->name));
      // The separator is chosen before room is reset. With width 20 and names of 6, 9 and 5
      // letters, room goes 18, 10, -1: the second name fits on the first line and the third starts
      // a new one.
      const char* separator = w == writers ? "  " : length < room ? ", " : ",\n  ";
      if (length >= room) room = width - 2;
      text.append(separator);
      text.append(w->name);
      room -= length + 2;
    }
    text.append("\n");
    fputs(text.str(), out);
  }

}
