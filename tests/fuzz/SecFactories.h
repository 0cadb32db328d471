#ifndef TESTS_FUZZ_SECFACTORIES_H
#define TESTS_FUZZ_SECFACTORIES_H

// The security types of the fuzz target and of its seeds: every factory
// registered, with a password, a key (the fixed 1024-bit test key) and an
// identity check that answer at once. S3 and Ticket register only when
// their settings (rfbsec::s3, rfbsec::ticket) hold a value as they are made.

#include "libs/rfbsec/CSecTypeArd.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/rfbsec/CSecTypeRA2.h"
#include "libs/rfbsec/CSecTypeS3.h"
#include "libs/rfbsec/CSecTypeTicket.h"
#include "tests/libs/rfbsec/MemConnection.h"

#include <cstdint>
#include <vector>

namespace zorfuzz {

  struct SecFactories {
    // The numbers in the order the target's first byte indexes them.
    std::vector<uint32_t> numbers() const {
      std::vector<uint32_t> list;
      manager.listTypes(list);
      return list;
    }

    rfbsectest::TestVerifier verifier{true};
    rfbsectest::TestPrompt prompt{true, "secret"};
    rfbsectest::TestKeyGetter keys{true, zortest::rsaTestKey1024};
    rfbsec::CSecTypeFactoryMgr manager;
    rfbsec::CSecTypeRA2Factory ra2{&manager, &prompt, &keys, &verifier};
    rfbsec::CSecTypeArdFactory ard{&manager, &prompt, &verifier};
    rfbsec::CSecTypeS3Factory s3{&manager, &verifier};
    rfbsec::CSecTypeTicketFactory ticket{&manager, &keys, &verifier};
  };

}

#endif
