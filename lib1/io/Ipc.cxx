/*
 * Ties a named channel to one connection at a time and passes that connection's events to a
 * callback. Detaching puts the discarding output stream back, so getOut is never null, whereas
 * getIn is null until a connection is attached.
 */
#include "lib1/io/Ipc.h"

#include "lib1/rdr/Exception.h"

namespace io {

  plat::LogWriter ipcLog("Ipc");

  Ipc::Ipc(const char* name_, Callback* callback_, bool blocking_)
    : name(name_), callback(callback_), io(nullptr), in(nullptr), out(&nullOut),
      blocking(blocking_) {}

  Ipc::~Ipc() { close(); }

  void Ipc::ioConnected(Io* newIo) {
    PLAT_ASSERT(!io);
    io = newIo;
    in = io->inStream;
    out = io->outStream;
    setBlocking(blocking);
  }

  void Ipc::setBlocking(bool b) {
    blocking = b;
    if (!io) return;
    io->setHandler(blocking ? nullptr : this, true);
  }

  Io* Ipc::detach() {
    Io* detached = io;
    if (io) io->setHandler(nullptr, true);
    io = nullptr;
    in = nullptr;
    out = &nullOut;
    return detached;
  }

  void Ipc::close() {
    if (Io* detached = detach()) detached->shutdown(false, false);
  }

  void Ipc::ioReadable(Io*) {
    try {
      // A BlockException means that input ran out in mid-message, so the connection stays; other
      // failures end it.
      callback->ipcReadable(this);
    } catch (rdr::BlockException&) {
    } catch (plat::Exception& e) {
      ipcLog.debug("%s: %s", name, e.str());
      // The callback may have detached the connection before it threw.
      if (io) io->shutdown(false, true);
    }
  }

  void Ipc::ioShutdown(Io*) {
    // Detached first, so that the callback can attach a new connection at once without failing the
    // assertion in ioConnected.
    detach();
    callback->ipcClosed(this);
  }

}
