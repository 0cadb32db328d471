#ifndef LIBS_RFB_CIPHERCORELABELS_H
#define LIBS_RFB_CIPHERCORELABELS_H

// Header only: both ends of the RFB 5 key schedule use this one table (the
// scripted test server includes it without linking the library).

#include <cstddef>

namespace rfb {

  // The salts' fixed texts, used without a terminating zero. Their lengths
  // are part of the key schedule; their texts are this project's own.
  struct CipherCoreLabel {
    const char* text;
    size_t length;
  };

  namespace cipherCoreLabels {
    constexpr CipherCoreLabel masterSecret = {"zor5 master key", 15};
    constexpr CipherCoreLabel sessionId = {"zor5 session", 12};
    constexpr CipherCoreLabel clientKeys = {"zor5 client keying data", 23};
    constexpr CipherCoreLabel serverKeys = {"zor5 server keying data", 23};
    constexpr CipherCoreLabel clientDigest = {"zor5 client mac", 15};
    constexpr CipherCoreLabel serverDigest = {"zor5 server mac", 15};
  }

}

#endif
