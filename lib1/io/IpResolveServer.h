#ifndef LIB1_IO_IPRESOLVESERVER_H
#define LIB1_IO_IPRESOLVESERVER_H

#include "lib1/io/MsgIpc.h"

namespace io {

  // Answers each "IpResolve" on its channel with one "IpResolveResult", in
  // arrival order, resolving on the channel's thread.
  class IpResolveServer : public MsgIpc::Reader {
  public:
    explicit IpResolveServer(MsgIpc* channel);

    bool readMsg(const char* name, rdr::InStream* in, MsgIpc* ipc) override;
  };

}

#endif
