#ifndef LIBS_RFB_CIPHERCORECALLBACK_H
#define LIBS_RFB_CIPHERCORECALLBACK_H

#include <cstdint>

namespace rfb {

  class MsgWriter;

  // What the RFB 5 key schedule needs of the cipher object that owns it.
  class CipherCoreCallback {
  public:
    // The outgoing keys have changed: install the new outgoing protection
    // now, so that what follows is protected with them.
    virtual void newKeys() {}
    // The peer switched to a protection level; throws for a level the suite
    // does not define.
    virtual void setLevel(int level) = 0;
    // Where SetKeysNegotiate is written.
    virtual MsgWriter* msgWriter() = 0;
    // The peer's digest has been verified.
    virtual void unusedNotify(int /*length*/, const uint8_t* /*digest*/) {}
    virtual ~CipherCoreCallback() {}
  };

}

#endif
