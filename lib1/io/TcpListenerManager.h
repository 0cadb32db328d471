#ifndef LIB1_IO_TCPLISTENERMANAGER_H
#define LIB1_IO_TCPLISTENERMANAGER_H

#include "lib1/io/IoAcceptor.h"
#include "lib1/io/Listener.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

#include <memory>
#include <vector>

namespace io {

  class IpInfo;
  class TcpFilter;
  class TcpListener;

  // An address to listen on that could not be parsed or used.
  class IpAddrParseError : public plat::Exception {
  public:
    explicit IpAddrParseError(const char* message) : plat::Exception(message, "IpAddrParseError") {}
  };

  // The TCP listeners of one port on the configured addresses, or on the
  // any-addresses of both families with IPv4 first. The set is rebuilt
  // from scratch on every change and is never partial: one address that
  // fails leaves no listener at all.
  class TcpListenerManager : public IoAcceptor, public FdAddressChanged {
  public:
    // Throws "unable to create listening sockets" when a port and an
    // acceptor are given and nothing listens.
    TcpListenerManager(int port, IoAcceptor* acceptor);
    ~TcpListenerManager() override;
    TcpListenerManager(const TcpListenerManager&) = delete;
    TcpListenerManager& operator=(const TcpListenerManager&) = delete;

    // Not null while listeners exist.
    void setAcceptor(IoAcceptor* acceptor);
    // Numeric addresses separated by commas or spaces; empty means all.
    void setAddresses(const char* text);
    void setPort(int port);
    void setLoopbackOnly(bool on);
    void setFilter(const char* rules);
    void setAddressChangedCallback(FdAddressChanged* callback);

    bool getListeners(std::vector<TcpListener*>* out) const;
    void ensureListening();
    void getListenAddresses(plat::StringList& out);
    void throwLastError();

    const TcpFilter* getFilter() const { return filter.get(); }

    void ioConnected(Io* io) override;
    void addressChanged(FdListener* listener) override;

  private:
    void recreate();
    void closeListeners();
    void addListener(const IpInfo& address);

    std::vector<std::unique_ptr<TcpListener>> listeners;
    plat::String addresses;
    int port;
    bool loopbackOnly = false;
    IoAcceptor* acceptor;
    FdAddressChanged* addressListener = nullptr;
    std::unique_ptr<TcpFilter> filter;
    std::unique_ptr<plat::SystemException> lastSystemError;
    std::unique_ptr<IpAddrParseError> lastAddressError;
    std::unique_ptr<plat::Exception> lastOtherError;
  };

}

#endif
