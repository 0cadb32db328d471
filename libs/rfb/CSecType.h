#ifndef LIBS_RFB_CSECTYPE_H
#define LIBS_RFB_CSECTYPE_H

#include "libs/rfb/Security.h"

namespace rfb {

  // A client security type of versions 3.x and 4.x. The descriptions come
  // from the security-type tables by number.
  class CSecType : public CSecurity {
  public:
    explicit CSecType(int id) : CSecurity(id) {}
    bool isEncrypted() override;
    int keyBits() override;
    const char* name() override;
    const char* encryptionText() override;
    // Runs the type's exchange as far as the buffered data allows: true when
    // it is complete, false while it waits for data, the identity check or
    // the password prompt. A short read may throw rdr::BlockException; the
    // stage then calls again from the stream's checkpoint.
    virtual bool processMsg() = 0;
  };

}

#endif
