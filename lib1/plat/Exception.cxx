#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

  plat::LogWriter vlog("Assertion");

  void append(char* buf, size_t size, const char* text) { plat::strAppend(buf, size, text); }

  void vappend(char* buf, size_t size, const char* format, va_list ap) {
    plat::vappendFormat(buf, size, format, ap);
  }

}

namespace plat {

  Exception::Exception(const char* m, const char* t) {
    message[0] = '\0';
    type[0] = '\0';
    if (m) append(message, sizeof(message), m);
    if (t) append(type, sizeof(type), t);
  }

  bool Exception::isType(const char* t) const { return strcmp(type, t) == 0; }

  void Exception::vformatMessage(const char* format, va_list ap) {
    message[0] = '\0';
    vappend(message, sizeof(message), format, ap);
  }

  void Exception::setType(const char* t) {
    type[0] = '\0';
    append(type, sizeof(type), t);
  }

  Exception& Exception::addDetail(const char* format, ...) {
    append(message, sizeof(message), ": ");
    va_list ap;
    va_start(ap, format);
    vappend(message, sizeof(message), format, ap);
    va_end(ap);
    return *this;
  }

  ExceptionFmt::ExceptionFmt(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
  }

  SystemException::SystemException(const char* operation, int err)
    : Exception(operation, "System") {
    setError(err);
  }

  void SystemException::setError(int err) {
    error = err;
    if (message[0]) append(message, sizeof(message), ": ");
    if (err == 0) {
      append(message, sizeof(message), "Success");
    } else {
      char buf[256];
      // GNU strerror_r may return its own static text instead of filling buf.
      const char* text = strerror_r(err, buf, sizeof(buf));
      append(message, sizeof(message), text);
    }
    char num[16];
    snprintf(num, sizeof(num), " (%d)", err);
    append(message, sizeof(message), num);
  }

  SystemExceptionFmt::SystemExceptionFmt(const char* format, int err, ...) {
    va_list ap;
    va_start(ap, err);
    vformatMessage(format, ap);
    va_end(ap);
    setType("System");
    setError(err);
  }

  StdlibException::StdlibException(const char* format, ...) {
    int err = errno;
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
    setType("Stdlib");
    setError(err);
  }

  AssertionFail::AssertionFail(const char* e, const char* f, unsigned int l)
    : Exception(nullptr, "AssertionFail"), expression(e), file(f), line(l) {
    formatTo256(message, "Assertion '%s' failed at %s:%u", e, f, l);
  }

  void fatalError(const Exception& e) {
    fprintf(stderr, "%s\n", e.str());
    fflush(stderr);
    try {
      vlog.error("%s", e.str());
    } catch (...) {
    }
    abort();
  }

  void logWarning(const Exception& e) {
    try {
      vlog.error("Warning: %s", e.str());
    } catch (...) {
    }
  }

#define PLAT_FORMAT_TO(name, size)                   \
  char* name(char* buf, const char* format, ...) {   \
    va_list ap;                                      \
    va_start(ap, format);                            \
    vappend(buf, size, format, ap);                  \
    va_end(ap);                                      \
    return buf;                                      \
  }
  PLAT_FORMAT_TO(formatTo16, 16)
  PLAT_FORMAT_TO(formatTo64, 64)
  PLAT_FORMAT_TO(formatTo256, 256)

}
