#ifndef LIB1_IO_NETMASK_H
#define LIB1_IO_NETMASK_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

namespace io {

  // An IPv4 or IPv6 network: "10.0.0.0/8", "10.0.0.0/255.0.255.0",
  // "fe80::/10" or a single address. The empty mask matches everything.
  class NetMask {
  public:
    class Exception : public plat::Exception {
    public:
      explicit Exception(const char* message) : plat::Exception(message) {}
    };

    NetMask() {}
    explicit NetMask(const char* text);

    // Numeric address text; a failed conversion throws GetAddrInfoException.
    bool matches(const char* address) const;
    plat::String toString() const;
    bool matchesAll() const;
    bool isHostMask() const;

    // One address into bytes (16 room). A length already set (4 or 16) is
    // the family the text must have.
    static void parseAddress(const char* text, unsigned char* bytes, int& length);

    unsigned char address[16] = {};
    unsigned char mask[16] = {};
    int length = 0;
  };

}

#endif
