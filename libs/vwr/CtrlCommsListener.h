#ifndef LIBS_VWR_CTRLCOMMSLISTENER_H
#define LIBS_VWR_CTRLCOMMSLISTENER_H

#include "lib1/io/IoAcceptor.h"

#include <memory>

namespace os { class UnixListener; }

namespace vwr {

  class CtrlComms;

  // Listens on this process's control socket in the user's private runtime
  // directory and hands every connection of the same user, greeted, to the
  // control channel. Failing to listen is logged and leaves the viewer
  // without a control socket, nothing more.
  class CtrlCommsListener : public io::IoAcceptor {
  public:
    explicit CtrlCommsListener(CtrlComms* comms);
    ~CtrlCommsListener() override;
    CtrlCommsListener(const CtrlCommsListener&) = delete;
    CtrlCommsListener& operator=(const CtrlCommsListener&) = delete;

    bool isListening() const { return listener != nullptr; }

    // Checks the peer's user, writes the greeting and hands io on.
    void ioConnected(io::Io* io) override;

  private:
    CtrlComms* comms;
    std::unique_ptr<os::UnixListener> listener;
  };

}

#endif
