#ifndef LIB1_IO_LISTENER_H
#define LIB1_IO_LISTENER_H

namespace io {

  class IoAcceptor;

  // A source of incoming connections, each handed to the acceptor.
  class Listener {
  public:
    virtual ~Listener() {}
    // Null stops delivery.
    virtual void setAcceptor(IoAcceptor* acceptor) = 0;
  };

  class FdListener;

  // Told when the addresses a listener serves may have changed.
  class FdAddressChanged {
  public:
    virtual ~FdAddressChanged() {}
    virtual void addressChanged(FdListener* listener) = 0;
  };

}

#endif
