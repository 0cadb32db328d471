#ifndef LIB1_PLAT_EXCEPTION_H
#define LIB1_PLAT_EXCEPTION_H

#include <cstdarg>

#define PLAT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace plat {

  // Base of every exception the program throws: a fixed-size value with a
  // UTF-8 message (at most 255 bytes, never cut inside a character) and a
  // short type name that catchers may test.
  class Exception {
  public:
    Exception(const char* message = nullptr, const char* type = nullptr);
    virtual ~Exception() {}

    Exception& addDetail(const char* format, ...) PLAT_PRINTF(2, 3);

    const char* str() const { return message; }
    const char* typeName() const { return type; }
    bool isType(const char* t) const;

    char message[256];
    char type[32];

  protected:
    void vformatMessage(const char* format, va_list ap);
    void setType(const char* t);
  };

  class ExceptionFmt : public Exception {
  public:
    ExceptionFmt(const char* format, ...) PLAT_PRINTF(2, 3);
  };

  // A failed system call: "<operation>: <error text> (<errno>)".
  class SystemException : public Exception {
  public:
    SystemException(const char* operation, int err);
    void setError(int err);
    int error;
  protected:
    SystemException() : error(0) {}
  };

  class SystemExceptionFmt : public SystemException {
  public:
    SystemExceptionFmt(const char* format, int err, ...);
  };

  // As SystemException with the error number taken from errno.
  class StdlibException : public SystemException {
  public:
    StdlibException(const char* format, ...) PLAT_PRINTF(2, 3);
  };

  class AssertionFail : public Exception {
  public:
    AssertionFail(const char* expression, const char* file, unsigned int line);
    const char* expression;
    const char* file;
    unsigned int line;
  };

  // A wait on a descriptor or a peer that ran out of time.
  class TimedOut : public Exception {
  public:
    TimedOut() : Exception("Timed out", "TimedOut") {}
  };

  class BadInt : public Exception {
  public:
    BadInt() : Exception("Failed to parse integer") {}
  };

  // Reports the exception on standard error and the "Assertion" log, then
  // aborts.
  [[noreturn]] void fatalError(const Exception& e);
  // Logs "Warning: %s" on the "Assertion" log and returns.
  void logWarning(const Exception& e);

  char* formatTo16(char* buf, const char* format, ...) PLAT_PRINTF(2, 3);
  char* formatTo64(char* buf, const char* format, ...) PLAT_PRINTF(2, 3);
  char* formatTo256(char* buf, const char* format, ...) PLAT_PRINTF(2, 3);

}

// Internal check that ends the process when it fails.
#define PLAT_ASSERT(expr) \
  do { if (!(expr)) ::plat::fatalError(::plat::AssertionFail(#expr, __FILE__, __LINE__)); } while (0)

#endif
