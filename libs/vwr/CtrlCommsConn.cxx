#include "libs/vwr/CtrlCommsConn.h"

#include "libs/vwr/CtrlComms.h"

#include <algorithm>

namespace vwr {

  CtrlCommsConn::CtrlCommsConn(io::Io* io, CtrlComms* owner_)
    : channel(this, "CtrlComms", false, true), owner(owner_) {
    try {
      channel.ioConnected(io);
    } catch (...) {
      // The caller still owns io and shuts it down.
      channel.detach();
      throw;
    }
    owner->conns.push_back(this);
  }

  CtrlCommsConn::~CtrlCommsConn() {
    auto& conns = owner->conns;
    conns.erase(std::remove(conns.begin(), conns.end(), this), conns.end());
  }

  // Called from the connection's shutdown, after which nothing here is
  // touched again.
  void CtrlCommsConn::msgIpcClosed(io::MsgIpc*) { delete this; }

}
