#ifndef TESTS_LIB1_IO_FAKELOOKUP_H
#define TESTS_LIB1_IO_FAKELOOKUP_H

#include "lib1/io/IpInfo.h"

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <netdb.h>
#include <string>
#include <vector>

// Name lookups of the I/O tests never leave the machine: a few names are
// answered from this table (in this order, whatever family is asked for,
// so that the caller's own family filter is exercised), numeric hosts by
// the system without any lookup, and every other name is unknown.
namespace fakelookup {

  inline const std::map<std::string, std::vector<const char*>>& table() {
    static const std::map<std::string, std::vector<const char*>> t = {
      {"localhost", {"127.0.0.1"}},
      {"dualhost", {"127.0.0.2", "127.0.0.1"}},
      {"v6host", {"::1"}},
    };
    return t;
  }

  inline bool numeric(const char* node) {
    unsigned char buf[16];
    return inet_pton(AF_INET, node, buf) == 1 || inet_pton(AF_INET6, node, buf) == 1;
  }

  // Copies of the system's nodes, so that one release function fits all.
  inline void append(addrinfo**& tail, const addrinfo* ai) {
    addrinfo* copy = new addrinfo(*ai);
    copy->ai_addr = reinterpret_cast<sockaddr*>(new sockaddr_storage());
    memcpy(copy->ai_addr, ai->ai_addr, ai->ai_addrlen);
    copy->ai_canonname = nullptr;
    copy->ai_next = nullptr;
    *tail = copy;
    tail = &copy->ai_next;
  }

  inline int lookupNumeric(const char* node, const char* service, const addrinfo* hints,
                           addrinfo**& tail) {
    addrinfo h = hints ? *hints : addrinfo();
    h.ai_flags |= AI_NUMERICHOST;
    addrinfo* real = nullptr;
    int code = getaddrinfo(node, service, &h, &real);
    if (code) return code;
    for (addrinfo* ai = real; ai; ai = ai->ai_next) append(tail, ai);
    freeaddrinfo(real);
    return 0;
  }

  inline void release(addrinfo* list) {
    while (list) {
      addrinfo* next = list->ai_next;
      delete reinterpret_cast<sockaddr_storage*>(list->ai_addr);
      delete list;
      list = next;
    }
  }

  inline int get(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    *res = nullptr;
    addrinfo** tail = res;
    if (!node) return EAI_NONAME;
    if ((hints && (hints->ai_flags & AI_NUMERICHOST)) || numeric(node))
      return lookupNumeric(node, service, hints, tail);
    auto it = table().find(node);
    if (it == table().end()) return EAI_NONAME;
    addrinfo any = hints ? *hints : addrinfo();
    any.ai_family = AF_UNSPEC;
    for (const char* address : it->second) lookupNumeric(address, service, &any, tail);
    return *res ? 0 : EAI_NONAME;
  }

  inline const io::AddrInfoFns fns = {get, release};
  inline const bool installed = (io::setAddrInfoFns(&fns), true);

}

#endif
