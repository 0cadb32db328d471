/*
 * Converts a service's name, type and domain to and from the endpoint text, and builds the escaped
 * DNS-SD name. formatEndpoint encodes each part before joining, and parseEndpoint splits before
 * decoding, so a '/' inside a name survives the round trip. isEndpoint is only a quick test ahead
 * of the real parse.
 */
#include "libs/zeroconf/ZeroconfCommon.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/EndpointUri.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Messages.h"
#include "libs/zeroconf/DnsService.h"
#include "libs/zeroconf/Messages.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

  zeroconf::MessageCatalogue catalogue;

  const char prefix[] = "[mdns:";

  plat::Exception badEndpoint() {
    return plat::Exception(PLAT_TEXT("zeroconf_error_endpointparse"), "EndpointInvalid");
  }

  // The cast matters because isalnum is undefined for negative values. The dot is allowed since a
  // type such as "_rfb._tcp" has two labels.
  bool isLabelChar(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  }

}

namespace zeroconf {

  DnsServiceProvider* DnsServiceProvider::current = nullptr;

  const char* const rfbServiceType = "_rfb._tcp";

  // The length leaves out the prefix's closing zero. The ']' may stand anywhere, so "[mdns:]"
  // passes here although parseEndpoint rejects it.
  bool isEndpoint(const char* text) {
    return text && strncmp(text, prefix, sizeof(prefix) - 1) == 0 && strchr(text, ']');
  }

  plat::String formatEndpoint(const char* name, const char* type, const char* domain) {
    plat::String n = io::uriEncode(name ? name : "");
    plat::String t = io::uriEncode(type ? type : "");
    plat::String d = io::uriEncode(domain ? domain : "");
    plat::DString out(plat::DString::Fmt(), "[mdns:%s/%s/%s]", d.get(), t.get(), n.get());
    return out.release();
  }

  void parseEndpoint(const char* text, plat::String& name, plat::String& type,
                     plat::String& domain) {
    plat::String host;
    io::parseEndpoint(text, host, nullptr, 0, 0);
    const char* h = host.get();
    size_t length = strlen(h);
    // The length test comes first, as an empty host has no last character to look at.
    if (length < 2 || h[0] != '[' || h[length - 1] != ']') throw badEndpoint();
    std::string inner(h + 1, length - 2);
    if (inner.compare(0, 5, "mdns:") != 0) throw badEndpoint();
    std::string rest = inner.substr(5);
    plat::String* parts[3] = {&domain, &type, &name};
    size_t pos = 0;
    // Two slashes are required, no more, and no part may be empty. In "local./_rfb._tcp/pc" they
    // are at 6 and 16, giving the ranges 0-6, 7-16 and 17-19. Parts are stored as they are found,
    // so a throw can leave earlier outputs already changed.
    for (int i = 0; i < 3; i++) {
      size_t end = rest.find('/', pos);
      if (i < 2 && end == std::string::npos) throw badEndpoint();
      if (i == 2) {
        if (end != std::string::npos) throw badEndpoint();
        end = rest.size();
      }
      if (end == pos) throw badEndpoint();
      *parts[i] = io::uriDecode(rest.substr(pos, end - pos).c_str(), false);
      pos = end + 1;
    }
  }

  void formatDnsName(plat::DString& out, const char* name, const char* type, const char* domain) {
    out.clear();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : ""); *p;
         p++) {
      char c = static_cast<char>(*p);
      // Bytes are examined unsigned, so those of UTF-8 text count as above 0x7E and turn octal:
      // 0xC3 becomes "\303".
      if (*p < 0x20 || *p > 0x7E) {
        out.appendFormat("\\%.3o", *p);
      } else {
        // Without the backslash, the dot in "v1.2" would read as a label separator.
        if (c == '.' || c == '\\') out.append("\\");
        out.append(&c, 1);
      }
    }
    if (name && *name) out.append(".");

    const char* t = type ? type : "";
    size_t typeLength = strlen(t);
    for (size_t i = 0; i < typeLength; i++) {
      // A final dot is refused because one is appended below and would double it.
      if (!isLabelChar(t[i]) || (t[i] == '.' && i + 1 == typeLength))
        throw plat::ExceptionFmt("Illegal DNS label: %s", t);
    }
    out.append(t);
    out.append(".");

    if (!domain || !*domain) throw plat::Exception("mDNS record requires a domain");
    // The domain is copied as it stands, so it must already be escaped.
    out.append(domain);
    if (!endsWithDot(domain)) out.append(".");
  }

  bool endsWithDot(const char* domain) {
    if (!domain) return false;
    bool lastIsDot = false;
    for (const char* p = domain; *p; p++) {
      // Escapes leave this false, so "a." ends with a dot and "a\." does not.
      lastIsDot = false;
      if (*p != '\\') {
        lastIsDot = *p == '.';
        continue;
      }
      p++;
      if (*p == '.' || *p == '\\') continue;
      // Also catches a lone backslash at the end, where the closing zero is below '0'; the loop
      // therefore never steps past the text.
      if (*p < '0' || *p > '7') throw plat::Exception("Illegal escape sequence");
      int value = 0;
      int digits = 0;
      while (digits < 3 && *p >= '0' && *p <= '7') {
        value = value * 8 + (*p - '0');
        p++;
        digits++;
      }
      // The digit loop stops one past the last digit and the for loop advances again, hence the
      // step back. "\303" gives 195, while "\400" gives 256 and throws.
      p--;
      if (value > 255) throw plat::Exception("Illegal escape sequence");
    }
    return lastIsDot;
  }

}
