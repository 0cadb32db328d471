#ifndef LIBS_CMISC_KEYTEXTS_H
#define LIBS_CMISC_KEYTEXTS_H

#include "lib1/plat/String.h"

namespace crypto { class PublicKeyHash; }

namespace cmisc {

  // How a server key is shown to the user: the signature (the hash's text)
  // and the catchphrase of the first 8 digest bytes.
  struct KeyTexts {
    explicit KeyTexts(const crypto::PublicKeyHash* hash);
    plat::String signature;
    plat::String catchphrase;
  };

}

#endif
