#ifndef LIB2_UI_UNIX_TXDISPLAYMANAGER_H
#define LIB2_UI_UNIX_TXDISPLAYMANAGER_H

#include "lib1/io/Io.h"

namespace tx {

  // Keeps the X connection's descriptor registered with the dispatcher so
  // that X input ends a wait. It reads nothing: the bytes stay for Xlib,
  // and the loop drains the event queue before its next wait.
  class TXDisplayManager : public io::IoHandler {
  public:
    TXDisplayManager() {}
    ~TXDisplayManager() override;
    TXDisplayManager(const TXDisplayManager&) = delete;
    TXDisplayManager& operator=(const TXDisplayManager&) = delete;

    void ioReadable(io::Io*) override {}

    // Takes the Io over; the descriptor it wraps stays the toolkit's.
    void setIo(io::Io* io, bool flushOnShutdown, bool notifyOnShutdown);
    io::Io* getIo() const { return io; }

  private:
    io::Io* io = nullptr;
    bool flushOnShutdown = false;
    bool notifyOnShutdown = false;
  };

}

#endif
