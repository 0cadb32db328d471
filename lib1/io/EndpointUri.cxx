/*
 * Splits a URI text into its parts and moves texts in and out of %-escapes. The constructor walks
 * one pointer left to right, from scheme to user information, host, path, query and fragment, each
 * step starting where the last one stopped. The find functions share its scheme and '@' helpers,
 * so the byte ranges they report agree with the constructor's cuts.
 */
#include "lib1/io/EndpointUri.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/Messages.h"
#include "lib1/plat/DString.h"

#include <cstring>

namespace {

  const bool registered = (io::registerTranslations(), true);

  // Letters of either case: a scheme is read without regard to case, so
  // "SOCKS5://" is one and not a host named "SOCKS5".
  bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  }

  // Bytes 0x26 to 0x2E include '&' and '+'. As '+' stays unescaped, encoded text comes back
  // unchanged only from uriDecode with plusIsSpace false.
  bool keptUnescaped(unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || (c >= 0x26 && c <= 0x2E) || strchr("!$;=_~ ", c);
  }

  int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  plat::String slice(const char* start, const char* end) {
    return plat::strDup(start, static_cast<int>(end - start));
  }

  const char* findAny(const char* text, const char* set) { return text + strcspn(text, set); }

  // The text after the scheme and its "://", or the whole text.
  const char* afterScheme(const char* text) {
    const char* s = text;
    while (isSchemeChar(*s)) s++;
    // Returns text itself when there is no scheme, which callers test by comparing pointers. At
    // least one scheme character is needed, so "://host" has none.
    return s > text && strncmp(s, "://", 3) == 0 ? s + 3 : text;
  }

  // The '@' that ends the user information, or null. The last one: no
  // host, path or port holds '@', while a password typed as it is may.
  const char* userInfoEnd(const char* rest) { return strrchr(rest, '@'); }

}

namespace io {

  EndpointUri::EndpointUri(const char* text) {
    const char* whole = text ? text : "";
    const char* p = afterScheme(whole);
    if (p != whole) scheme = slice(whole, p - 3);

    // For "bob:p@s:s@host" the last '@' and the first ':' give user "bob" and password "p@s:s".
    if (const char* at = userInfoEnd(p)) {
      const char* colon = static_cast<const char*>(memchr(p, ':', at - p));
      if (colon) {
        user = uriDecode(slice(p, colon), false);
        plat::String written = slice(colon + 1, at);
        // Clears the still escaped copy on leaving the block, also when uriDecode throws.
        plat::WipeOnExit wipe{written};
        password = uriDecode(written, false);
      } else {
        user = uriDecode(slice(p, at), false);
      }
      p = at + 1;
    }

    const char* hostEnd;
    if (*p == '[') {
      const char* close = strchr(p, ']');
      if (!close) throw EndpointInvalid("io_error_endpoint_bracket");
      // The search starts at the closing bracket, and a port stays in host for parseEndpoint to
      // read: "[::1]:5901/x" gives "[::1]:5901".
      hostEnd = findAny(close, "/?#");
    } else {
      hostEnd = findAny(p, "/?#");
    }
    host = slice(p, hostEnd);
    p = hostEnd;

    // Leading slashes are dropped, "host//a/b" giving "a/b"; uriPathAndQuery puts one back.
    if (*p == '/') {
      while (*p == '/') p++;
      const char* pathEnd = findAny(p, "?#");
      path = slice(p, pathEnd);
      p = pathEnd;
    } else {
      path = plat::String("");
    }
    if (*p == '?') {
      const char* queryEnd = findAny(p + 1, "#");
      query = slice(p + 1, queryEnd);
      p = queryEnd;
    }
    if (*p == '#') fragment = plat::String(p + 1);
  }

  EndpointUri::~EndpointUri() { plat::wipeAndReplace(password, plat::String()); }

  bool findUriUserInfo(const char* text, size_t& start, size_t& length) {
    if (!text) return false;
    const char* rest = afterScheme(text);
    const char* at = userInfoEnd(rest);
    if (!at) return false;
    start = static_cast<size_t>(rest - text);
    length = static_cast<size_t>(at - rest);
    return true;
  }

  bool findUriScheme(const char* text, size_t& length) {
    if (!text) return false;
    const char* rest = afterScheme(text);
    if (rest == text) return false;
    length = static_cast<size_t>(rest - 3 - text);
    return true;
  }

  bool findUriPassword(const char* text, size_t& start, size_t& length) {
    size_t info, infoLength;
    if (!findUriUserInfo(text, info, infoLength)) return false;
    const char* colon = static_cast<const char*>(memchr(text + info, ':', infoLength));
    if (!colon || colon + 1 == text + info + infoLength) return false;
    start = static_cast<size_t>(colon + 1 - text);
    length = info + infoLength - start;
    return true;
  }

  UriQueryMap::UriQueryMap(const char* text) {
    if (!text) return;
    const char* p = text;
    for (;;) {
      const char* end = findAny(p, "&;");
      const char* eq = static_cast<const char*>(memchr(p, '=', end - p));
      // Refuses a pair with no '=' or no name, so an empty query or a trailing '&' throws as well;
      // "a=" passes with an empty value.
      if (!eq || eq == p) throw EndpointInvalid("io_error_endpoint_general");
      plat::String name = uriDecode(slice(p, eq), true);
      // Names are compared after decoding, so "a=1&%61=2" is a duplicate.
      if (count(name)) throw EndpointInvalid("io_error_endpoint_general");
      plat::String value = uriDecode(slice(eq + 1, end), true);
      emplace(std::move(name), std::move(value));
      if (!*end) break;
      p = end + 1;
    }
  }

  plat::String uriEncode(const char* text) {
    if (!text) return plat::String();
    static const char digits[] = "0123456789ABCDEF";
    plat::DString out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
      if (keptUnescaped(*p)) {
        char c[2] = {static_cast<char>(*p), '\0'};
        out.append(c);
      } else {
        char esc[4] = {'%', digits[*p >> 4], digits[*p & 15], '\0'};
        out.append(esc);
      }
    }
    plat::String result = out.release();
    return result.isNull() ? plat::String("") : result;
  }

  plat::String uriDecode(const char* text, bool plusIsSpace) {
    if (!text) return plat::String();
    size_t length = strlen(text);
    plat::String result = plat::String::adopt(new char[length + 1]);
    char* out = result.buf();
    for (const char* p = text; *p; p++) {
      char c = *p;
      if (c == '+' && plusIsSpace) {
        c = ' ';
      } else if (c == '%') {
        // Looks at the second digit only if the first is valid, so a text ending in '%' or "%4"
        // throws without a read past its terminator. "%41" gives 4 * 16 + 1 = 65, 'A'.
        int high = p[1] ? hexValue(p[1]) : -1;
        int low = high >= 0 && p[2] ? hexValue(p[2]) : -1;
        if (low < 0) {
          // What was decoded may be part of a password.
          plat::wipe(result.buf(), length + 1);
          throw EndpointInvalid("io_error_endpoint_badescape");
        }
        c = static_cast<char>(high * 16 + low);
        p += 2;
      }
      if (c == '\0') break;
      *out++ = c;
    }
    *out = '\0';
    return result;
  }

  // Path "a/b" and query "x=1" give "/a/b?x=1"; a null path gives "/", and nothing is escaped
  // here.
  plat::String uriPathAndQuery(const char* path, const char* query) {
    plat::DString out;
    if (!path || path[0] != '/') out.append("/");
    if (path) out.append(path);
    if (query) {
      out.append("?");
      out.append(query);
    }
    return out.release();
  }

}
