#ifndef TESTS_SUPPORT_ZORAUTH_H
#define TESTS_SUPPORT_ZORAUTH_H

#include "tests/support/WireWriter.h"

#include <array>
#include <string>

namespace zortest {

using Challenge = std::array<uint8_t, 16>;

// The answer a client must give to a ZorAuth challenge: both halves
// DES-encrypted under the first 8 bytes of the password (zero-padded), each
// key byte with its bit order reversed.
Challenge zorAuthResponse(const Challenge& challenge, const std::string& password);

} // namespace zortest

#endif
