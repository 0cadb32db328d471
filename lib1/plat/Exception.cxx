/*
 * Builds error objects that keep their type and text in fixed-size arrays, and reports errors that
 * are not thrown further. Errors with a system error number go through describe, which puts the
 * operation before the reason. The variadic ones first format the operation at full length, so
 * that shortening happens in one place. fatalError ends the process, while logWarning returns to
 * its caller.
 */
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

  plat::LogWriter vlog("Assertion");

  void append(char* buf, size_t size, const char* text) { plat::strAppend(buf, size, text); }

  void vappend(char* buf, size_t size, const char* format, va_list ap) {
    plat::vappendFormat(buf, size, format, ap);
  }

  bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

  // The text cut in its middle where characters start, so that it fits in
  // room bytes and both its ends stay readable.
  std::string middleCut(const std::string& text, size_t room) {
    if (text.size() <= room) return text;
    const std::string mark = "...";
    if (room <= mark.size()) return std::string();
    // For 20 bytes and room 10, head is 3 and tailStart is 16, leaving 3 + 3 + 4 bytes. The loops
    // below move both cuts off UTF-8 continuation bytes, head backwards and tailStart forwards, so
    // the result can only get shorter.
    size_t head = (room - mark.size()) / 2;
    size_t tailStart = text.size() - (room - mark.size() - head);
    while (head > 0 && continuation(text[head])) head--;
    while (tailStart < text.size() && continuation(text[tailStart])) tailStart++;
    return text.substr(0, head) + mark + text.substr(tailStart);
  }

  // "<operation>: <error text> (<errno>)"; the reason is kept whole, and a
  // long operation (a path near PATH_MAX) gives way in its middle.
  void describe(char* message, size_t size, const std::string& operation, int err) {
    std::string reason;
    if (err == 0) {
      reason = "Success";
    } else {
      char buf[256];
      // GNU strerror_r may return its own static text instead of filling buf.
      reason = strerror_r(err, buf, sizeof(buf));
    }
    reason += " (" + std::to_string(err) + ")";
    if (!operation.empty()) reason = ": " + reason;
    // One byte is kept for the NUL, and the comparison stops the unsigned subtraction from
    // wrapping when the reason alone fills the message. With size 256 and a 31-byte reason, the
    // operation gets 224 bytes.
    std::string text = middleCut(operation, size - 1 > reason.size() ? size - 1 - reason.size() : 0);
    message[0] = '\0';
    append(message, size, (text + reason).c_str());
  }

  // Measures first, then writes; measuring consumes an argument list, so it gets a copy. The extra
  // byte takes the NUL and is cut off again. A failed or empty format gives an empty string.
  std::string formatted(const char* format, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, ap);
    text.resize(static_cast<size_t>(length));
    return text;
  }

}

namespace plat {

  // A null argument leaves that string empty, which lets derived constructors fill in the message
  // themselves.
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
    : Exception(nullptr, "System"), error(err) {
    describe(message, sizeof(message), operation ? operation : "", err);
  }

  // The current message, its earlier reason included, becomes the operation, so the new reason is
  // added behind it. It reaches describe as a std::string copy, so clearing message there does not
  // lose it.
  void SystemException::setError(int err) {
    error = err;
    describe(message, sizeof(message), message, err);
  }

  SystemExceptionFmt::SystemExceptionFmt(const char* format, int err, ...) {
    va_list ap;
    va_start(ap, err);
    std::string operation = formatted(format, ap);
    va_end(ap);
    setType("System");
    error = err;
    describe(message, sizeof(message), operation, err);
  }

  StdlibException::StdlibException(const char* format, ...) {
    // Read before anything else, because the formatting below may change errno.
    int err = errno;
    va_list ap;
    va_start(ap, format);
    std::string operation = formatted(format, ap);
    va_end(ap);
    setType("Stdlib");
    error = err;
    describe(message, sizeof(message), operation, err);
  }

  AssertionFail::AssertionFail(const char* e, const char* f, unsigned int l)
    : Exception(nullptr, "AssertionFail"), expression(e), file(f), line(l) {
    formatTo256(message, "Assertion '%s' failed at %s:%u", e, f, l);
  }

  // The text goes to stderr and is flushed first, so it is out even if logging fails; the catch
  // keeps a throwing log writer from bypassing abort.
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

// The size comes from the function's name alone, so buf must hold at least that many bytes, 16 for
// formatTo16.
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
