#ifndef LIB1_IO_IPC_H
#define LIB1_IO_IPC_H

#include "lib1/io/Io.h"
#include "lib1/io/IoAcceptor.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/NullOutStream.h"

namespace io {

  // The one "Ipc" log of the channel classes.
  extern plat::LogWriter ipcLog;

  // A named channel over at most one attached connection, which it owns.
  // While none is attached, what the owner writes is discarded.
  class Ipc : public IoAcceptor, public IoHandler {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void ipcReadable(Ipc* ipc) = 0;
      virtual void ipcClosed(Ipc*) {}
    };

    // name must outlive the channel.
    Ipc(const char* name, Callback* callback, bool blocking);
    ~Ipc() override;

    // Takes ownership of io.
    void ioConnected(Io* io) override;
    // Blocking: no handler, reads wait. Otherwise this channel handles the
    // connection's events and reads restart from their checkpoint.
    void setBlocking(bool blocking);
    // Hands the connection back without closing it.
    Io* detach();
    // Ends the connection without flushing.
    void close();

    void ioReadable(Io* io) override;
    void ioShutdown(Io* io) override;

    const char* getName() const { return name; }
    Io* getIo() const { return io; }
    rdr::InStream* getIn() const { return in; }
    rdr::OutStream* getOut() const { return out; }

  private:
    const char* name;
    Callback* callback;
    // Owned while attached; a shutdown hands it over to itself.
    Io* io;
    rdr::InStream* in;
    rdr::OutStream* out;
    rdr::NullOutStream nullOut;
    bool blocking;
  };

}

#endif
