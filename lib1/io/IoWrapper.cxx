/*
 * Relays a connection's events to a handler that sees only the wrapper.
 */
#include "lib1/io/IoWrapper.h"

namespace io {

  IoWrapper::IoWrapper(Io* inner_, IoHandler* handler_) : inner(inner_), handler(handler_) {
    inStream = inner->inStream;
    outStream = inner->outStream;
    // This is a copy: a flag added later on one side does not appear on the other.
    flags = inner->flags;
    inner->setHandler(handler ? this : nullptr, true);
  }

  void IoWrapper::setHandler(IoHandler* h, bool wantRead) {
    handler = h;
    inner->setHandler(nullptr, wantRead);
    if (h) inner->setHandler(this, wantRead);
  }

  void IoWrapper::shutdown(bool flush, bool tellHandler) {
    // ioShutdown deletes the wrapper, so it must be attached even without a handler of its own.
    if (!handler) inner->setHandler(this, false);
    if (!tellHandler) handler = nullptr;
    // Tells the wrapper in either case; tellHandler concerns only the outer handler.
    inner->shutdown(flush, true);
  }

  void IoWrapper::ioReadable(Io*) {
    if (handler) handler->ioReadable(this);
  }

  void IoWrapper::ioWritable(Io*) {
    if (handler) handler->ioWritable(this);
  }

  void IoWrapper::ioShutdown(Io*) {
    if (handler) handler->ioShutdown(this);
    delete this;
  }

}
