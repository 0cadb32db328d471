/*
 * Declares a shared handler without fields of its own; what it reads is kept in the connection it
 * is called with.
 */
#ifndef LIBS_RFB_CENCODINGLISTEXT_H
#define LIBS_RFB_CENCODINGLISTEXT_H

#include "libs/rfb/Extension.h"

namespace rfb {

  // "EncodingList": the encodings the server can send.
  class CEncodingListExt : public CExtension {
  public:
    static CEncodingListExt* instance();
    const char* name() override { return "EncodingList"; }
    bool readMsg(rdr::InStream* is, Connection* conn) override;
  };

}

#endif
