#ifndef LIBS_VWR_CTRLCOMMSCONN_H
#define LIBS_VWR_CTRLCOMMSCONN_H

#include "lib1/io/MsgIpc.h"

namespace io { class Io; }

namespace vwr {

  class CtrlComms;

  // One accepted control connection. It lives until its peer closes or the
  // channel fails, then deletes itself.
  class CtrlCommsConn : public io::MsgIpc::Callback {
  public:
    // Takes ownership of io; on an exception io is handed back untouched.
    CtrlCommsConn(io::Io* io, CtrlComms* owner);
    ~CtrlCommsConn() override;
    CtrlCommsConn(const CtrlCommsConn&) = delete;
    CtrlCommsConn& operator=(const CtrlCommsConn&) = delete;

    void msgIpcClosed(io::MsgIpc* ipc) override;

    io::MsgIpc channel;

  private:
    CtrlComms* owner;
  };

}

#endif
