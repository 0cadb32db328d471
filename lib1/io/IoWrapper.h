#ifndef LIB1_IO_IOWRAPPER_H
#define LIB1_IO_IOWRAPPER_H

#include "lib1/io/Io.h"

namespace io {

  // Another face on an existing connection: shares its streams and flags
  // and relays its events with itself as the connection. It deletes itself
  // when the inner connection has shut down.
  class IoWrapper : public Io, public IoHandler {
  public:
    IoWrapper(Io* inner, IoHandler* handler);

    void setHandler(IoHandler* handler, bool wantRead) override;
    void shutdown(bool flush, bool tellHandler) override;
    void markReadable() override { inner->markReadable(); }
    const char* displayName() override { return inner->displayName(); }
    const char* peerEndpoint() override { return inner->peerEndpoint(); }
    const char* peerAddress() override { return inner->peerAddress(); }
    const char* myEndpoint() override { return inner->myEndpoint(); }
    void setTimeout(int ms) override { inner->setTimeout(ms); }

    void ioReadable(Io* io) override;
    void ioWritable(Io* io) override;
    void ioShutdown(Io* io) override;

  protected:
    Io* inner;
    IoHandler* handler;
  };

}

#endif
