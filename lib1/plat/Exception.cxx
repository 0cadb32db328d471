#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

  plat::LogWriter vlog("Assertion");

  // Drops an incomplete UTF-8 sequence at the end of text that was cut.
  void trimPartialUtf8(char* buf, size_t len) {
    size_t i = len;
    size_t back = 0;
    while (i > 0 && back < 4 && (static_cast<unsigned char>(buf[i - 1]) & 0xC0) == 0x80) {
      i--;
      back++;
    }
    if (i == 0) return;
    unsigned char lead = static_cast<unsigned char>(buf[i - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > 1 && back + 1 < need) buf[i - 1] = '\0';
  }

  // Appends printf-style output to the text in buf (size bytes in all),
  // cutting at a UTF-8 character boundary.
  void vappend(char* buf, size_t size, const char* format, va_list ap) {
    size_t used = strnlen(buf, size - 1);
    if (used >= size - 1) return;
    int n = vsnprintf(buf + used, size - used, format, ap);
    if (n < 0) {
      buf[used] = '\0';
      return;
    }
    if (static_cast<size_t>(n) >= size - used) trimPartialUtf8(buf, size - 1);
  }

  void append(char* buf, size_t size, const char* text) {
    size_t used = strnlen(buf, size - 1);
    size_t len = strlen(text);
    if (used + len < size) {
      memcpy(buf + used, text, len + 1);
      return;
    }
    memcpy(buf + used, text, size - 1 - used);
    buf[size - 1] = '\0';
    trimPartialUtf8(buf, size - 1);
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
    snprintf(message, sizeof(message), "Assertion '%s' failed at %s:%u", e, f, l);
    trimPartialUtf8(message, strlen(message));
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
