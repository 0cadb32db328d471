/*
 * Turns a typed endpoint text into a host and a port, and back. Parsing runs in a fixed order:
 * find where the host ends, read and range-check the port, then check and copy the host.
 * Formatting applies the same base port and display range in reverse, so both directions must be
 * given the same two numbers. Bad input ends in an EndpointInvalid built from a message key.
 */
#include "lib1/io/Endpoint.h"

#include "lib1/io/Messages.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

  const bool registered = (io::registerTranslations(), true);

  // A whole decimal signed 32-bit number: optional sign, digits, nothing else.
  bool parseWholeInt(const char* text, int* result) {
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (!*p) return false;
    long long value = 0;
    for (; *p; p++) {
      if (*p < '0' || *p > '9') return false;
      value = value * 10 + (*p - '0');
      // Checked per digit, so a long text cannot overflow the long long. One above INT_MAX passes
      // here because -2147483648 needs it; without a minus sign the later range check refuses it.
      if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    *result = static_cast<int>(value);
    return true;
  }

  void checkPort(int port) {
    if (port < 1 || port > 65535) throw io::EndpointInvalid("io_error_endpoint_badport");
  }

}

namespace io {

  EndpointInvalid::EndpointInvalid(const char* key)
    : plat::Exception(messageText(key).get(), "EndpointInvalid") {}

  void parseEndpoint(const char* text, plat::String& host, int* port, int basePort,
                     int displayRange) {
    host = nullptr;
    if (!text) text = "";

    // The host part, and for a bracketed host the text inside the brackets.
    const char* hostEnd;
    const char* innerStart = text;
    const char* innerEnd;
    if (text[0] == '[') {
      const char* close = strchr(text, ']');
      if (!close) throw EndpointInvalid("io_error_endpoint_bracket");
      if (close == text + 1) throw EndpointInvalid("io_error_endpoint_empty");
      innerStart = text + 1;
      innerEnd = close;
      hostEnd = close + 1;
    } else {
      // The first colon ends an unbracketed host, so "fe80::1" reads as host "fe80" with literal
      // port 1; an IPv6 address needs brackets.
      hostEnd = strchr(text, ':');
      if (!hostEnd) hostEnd = text + strlen(text);
      innerEnd = hostEnd;
    }

    const char* number = nullptr;
    bool literal = false;
    if (*hostEnd == ':') {
      literal = hostEnd[1] == ':';
      number = hostEnd + (literal ? 2 : 1);
      // A bare trailing colon, as in "host:" or "host::", counts as no port.
      if (!*number) number = nullptr;
    } else if (*hostEnd) {
      throw EndpointInvalid("io_error_endpoint_general");
    }

    if (number) {
      int n;
      if (!parseWholeInt(number, &n) || !port) throw EndpointInvalid("io_error_endpoint_badport");
      int p = n;
      // With base 5900 and range 100, ":1" gives 5901, ":100" gives port 100 and "::1" gives port
      // 1.
      if (!literal && basePort >= 0 && n >= 0 && n < displayRange) p = basePort + n;
      checkPort(p);
      *port = p;
    } else if (port) {
      if (basePort < 0) throw EndpointInvalid("io_error_endpoint_badport");
      checkPort(basePort);
      *port = basePort;
    }

    if (hostEnd == text) {
      host = plat::String("localhost");
      return;
    }
    for (const char* c = innerStart; c < innerEnd; c++)
      if (*c == '[' || *c == ']') throw EndpointInvalid("io_error_endpoint_general");
    // Copies from text, not innerStart, so the brackets stay. Being the last step, it leaves host
    // null after any throw above.
    host = plat::strDup(text, static_cast<int>(hostEnd - text));
  }

  plat::String formatEndpoint(const char* host, int port, int basePort, int displayRange) {
    plat::String bracketed = bracketHost(host ? host : "");
    // With base 5900 and range 100, 5900 adds nothing, 5901 gives ":1" and 6000 gives "::6000".
    if (port == basePort) return bracketed;
    char suffix[32];
    if (displayRange == 0)
      snprintf(suffix, sizeof(suffix), ":%d", port);
    else if (port >= basePort && static_cast<long long>(port) < static_cast<long long>(basePort) + displayRange)
      snprintf(suffix, sizeof(suffix), ":%d", port - basePort);
    else
      snprintf(suffix, sizeof(suffix), "::%d", port);
    size_t length = strlen(bracketed) + strlen(suffix) + 1;
    plat::String result = plat::String::adopt(new char[length]);
    strcpy(result.buf(), bracketed);
    strcat(result.buf(), suffix);
    return result;
  }

  plat::String bracketHost(const char* host) {
    if (!host || !strchr(host, ':') || host[0] == '[') return plat::String(host);
    size_t length = strlen(host);
    plat::String result = plat::String::adopt(new char[length + 3]);
    result.buf()[0] = '[';
    memcpy(result.buf() + 1, host, length);
    result.buf()[length + 1] = ']';
    result.buf()[length + 2] = '\0';
    return result;
  }

  plat::String unbracketHost(const char* host) {
    if (!host || host[0] != '[') return plat::String(host);
    size_t length = strlen(host);
    if (length < 2 || host[length - 1] != ']') throw EndpointInvalid("io_error_endpoint_bracket");
    return plat::strDup(host + 1, static_cast<int>(length - 2));
  }

  plat::String normaliseEndpoint(const char* text, int basePort) {
    plat::String host;
    int port = 0;
    parseEndpoint(text, host, &port, basePort, 0);
    // Brackets come off first, so that formatEndpoint puts them back only round a host with a
    // colon: "[host]:5900" with base 5900 becomes "host".
    plat::String bare = unbracketHost(host);
    return formatEndpoint(bare, port, basePort, 0);
  }

}
