#ifndef TESTS_SUPPORT_ARDSERVER_H
#define TESTS_SUPPORT_ARDSERVER_H

#include "tests/support/WireWriter.h"

#include <functional>
#include <string>

namespace zortest {

// The server's end of security type 30, written from the protocol over
// mbedtls's Diffie-Hellman, MD5 and AES: the 2048-bit group of RFC 3526,
// then the client's encrypted block of user name and password.
class ArdServer {
public:
  using Read = std::function<bool(void* buf, size_t n)>;
  using Write = std::function<void(const Bytes& bytes)>;

  // False when the client went or its answer did not decrypt.
  static bool exchange(const Read& read, const Write& write, std::string& user,
                       std::string& password);
};

} // namespace zortest

#endif
