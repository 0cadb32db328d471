#ifndef LIBS_RFB_CMSGWRITERV5_H
#define LIBS_RFB_CMSGWRITERV5_H

#include "libs/rfb/CMsgWriterV4.h"

namespace rfb {

  // Version 5.0 frames every message as version 4 does after authentication.
  class CMsgWriterV5 : public CMsgWriterV4 {
  public:
    using CMsgWriterV4::CMsgWriterV4;
  };

}

#endif
