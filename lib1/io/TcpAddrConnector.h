#ifndef LIB1_IO_TCPADDRCONNECTOR_H
#define LIB1_IO_TCPADDRCONNECTOR_H

#include "lib1/io/Io.h"
#include "lib1/io/IoConnector.h"
#include "lib1/io/IpInfo.h"
#include "lib1/plat/String.h"

namespace io {

  class TcpIo;

  // A non-blocking connect to one address; the TcpIo is handed over once
  // the socket turns writable without a pending error.
  class TcpAddrConnector : public IoConnectorBase, public IoHandler {
  public:
    explicit TcpAddrConnector(const IpInfo& address);
    ~TcpAddrConnector() override;

    Io* connect() override;

    void ioReadable(Io*) override {}
    void ioWritable(Io* io) override { connectDone(io); }

    // The user's text for a failed connect, or null.
    static plat::String errorText(const plat::SystemException& e);

    const IpInfo& getAddress() const { return address; }

  protected:
    void start() override;
    void stop() override;

  private:
    void connectDone(Io* io);
    void fail(const plat::Exception& e);

    IpInfo address;
    // Owned; a connection shuts itself down and frees itself, so it is not
    // held by a smart pointer.
    TcpIo* pending = nullptr;
  };

}

#endif
