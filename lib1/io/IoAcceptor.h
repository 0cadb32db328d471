#ifndef LIB1_IO_IOACCEPTOR_H
#define LIB1_IO_IOACCEPTOR_H

namespace io {

  class Io;

  // Takes ownership of the connections handed to it.
  class IoAcceptor {
  public:
    virtual ~IoAcceptor() {}
    virtual void ioConnected(Io* io) = 0;
  };

}

#endif
