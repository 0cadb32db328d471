#ifndef LIBS_ZEROCONF_ZEROCONFCOMMON_H
#define LIBS_ZEROCONF_ZEROCONFCOMMON_H

#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"

// Server names of mDNS-published services: "[mdns:DOMAIN/TYPE/NAME]", each
// part percent-encoded so that '/' and ']' never appear bare.
namespace zeroconf {

  // The type browsed for servers.
  extern const char* const rfbServiceType;

  bool isEndpoint(const char* text);
  plat::String formatEndpoint(const char* name, const char* type, const char* domain);
  // Throws plat::Exception "EndpointInvalid" with "Incorrectly-formatted
  // mDNS endpoint" (or the escape error of a bad percent sequence).
  void parseEndpoint(const char* text, plat::String& name, plat::String& type,
                     plat::String& domain);

  // The DNS-SD full name "instance.type.domain." with the instance escaped.
  void formatDnsName(plat::DString& out, const char* name, const char* type, const char* domain);
  // Whether a DNS name ends with an unescaped '.'; throws "Illegal escape
  // sequence" for a bad backslash escape.
  bool endsWithDot(const char* domain);

}

#endif
