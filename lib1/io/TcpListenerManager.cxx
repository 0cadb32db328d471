/*
 * Keeps a set of listening sockets in step with the port, address list, loopback setting and
 * filter. The setters store their value and call recreate when it matters, which closes the old
 * listeners and opens new ones, all or none. Accepted connections arrive at ioConnected and go
 * through the filter, if there is one, to the acceptor. A failed re-creation is kept as a last
 * error, which throwLastError raises on request.
 */
#include "lib1/io/TcpListenerManager.h"

#include "lib1/io/IpInfo.h"
#include "lib1/io/LinkInfo.h"
#include "lib1/io/TcpFilter.h"
#include "lib1/io/TcpListener.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <cstring>

namespace {

  plat::LogWriter vlog("TcpListenerManager");

  // Ends one re-creation; what it carries is already kept as a last error.
  struct RecreateFailed {};

}

namespace io {

  TcpListenerManager::TcpListenerManager(int port_, IoAcceptor* acceptor_)
    : port(port_), acceptor(acceptor_) {
    recreate();
    // Having no listeners is an error only if some were wanted; port 0 or a null acceptor means
    // not listening.
    if (port && acceptor && listeners.empty())
      throw plat::Exception("unable to create listening sockets");
  }

  TcpListenerManager::~TcpListenerManager() { closeListeners(); }

  // Opens no sockets itself: after construction with a null acceptor, nothing listens until
  // ensureListening or a setter calls recreate.
  void TcpListenerManager::setAcceptor(IoAcceptor* a) {
    acceptor = a;
    if (filter) filter->setDownstream(a);
  }

  void TcpListenerManager::setAddresses(const char* text) {
    // Empty text counts as no address list, so going from null to "" is no change.
    if (text && !*text) text = nullptr;
    bool changed = (text == nullptr) != addresses.isNull() ||
                   (text && strcmp(text, addresses.get()) != 0);
    addresses = plat::String(text);
    // With no listeners the same value is tried again, so repeating a setting can recover from an
    // earlier failure.
    if (changed || listeners.empty()) recreate();
  }

  void TcpListenerManager::setPort(int p) {
    bool changed = p != port;
    port = p;
    if (changed || listeners.empty()) recreate();
  }

  void TcpListenerManager::setLoopbackOnly(bool on) {
    bool changed = on != loopbackOnly;
    loopbackOnly = on;
    if (changed || listeners.empty()) recreate();
  }

  void TcpListenerManager::setFilter(const char* rules) {
    // Only a switch between accepting everything and filtering changes which sockets are needed,
    // as addListener leaves out IPv6 when filtering. Replacing one restrictive filter by another
    // keeps the sockets, and ioConnected uses the new rules.
    bool before = !filter || filter->acceptsAll();
    filter.reset(rules && !loopbackOnly ? new TcpFilter(rules, false) : nullptr);
    if (filter) filter->setDownstream(acceptor);
    bool after = !filter || filter->acceptsAll();
    if (before != after || listeners.empty()) recreate();
  }

  void TcpListenerManager::setAddressChangedCallback(FdAddressChanged* cb) { addressListener = cb; }

  void TcpListenerManager::addressChanged(FdListener* listener) {
    if (addressListener) addressListener->addressChanged(listener);
  }

  // Appends to out without clearing it. The listeners remain owned here, so the pointers are good
  // only until the next re-creation.
  bool TcpListenerManager::getListeners(std::vector<TcpListener*>* out) const {
    if (out)
      for (const auto& l : listeners) out->push_back(l.get());
    return !listeners.empty();
  }

  void TcpListenerManager::ensureListening() {
    if (listeners.empty()) recreate();
  }

  // Returns normally when the last re-creation left no error.
  void TcpListenerManager::throwLastError() {
    if (lastSystemError) throw plat::SystemException(*lastSystemError);
    if (lastAddressError) throw IpAddrParseError(*lastAddressError);
    if (lastOtherError) throw plat::Exception(*lastOtherError);
  }

  void TcpListenerManager::ioConnected(Io* io) {
    if (filter)
      filter->ioConnected(io);
    else
      acceptor->ioConnected(io);
  }

  void TcpListenerManager::closeListeners() {
    while (!listeners.empty()) {
      // Taken out of the list first and destroyed at the end of each round; a failed address
      // lookup affects only the log text.
      std::unique_ptr<TcpListener> l = std::move(listeners.front());
      listeners.erase(listeners.begin());
      try {
        vlog.info("stopping listening on %s", l->localInfo().endpointText());
      } catch (plat::Exception& e) {
        vlog.info("stopping listening (no address info: %s)", e.str());
      }
    }
  }

  void TcpListenerManager::addListener(const IpInfo& address) {
    // The filter drops peers that aren't IPv4, so such a socket would be pointless; leaving it out
    // is no failure.
    if (filter && !filter->acceptsAll() && address.family() != AF_INET) return;
    try {
      std::unique_ptr<TcpListener> l(new TcpListener(address));
      l->setAcceptor(this);
      l->setAddressChangedCallback(this);
      listeners.push_back(std::move(l));
      vlog.info("listening on %s", address.endpointText());
      return;
    } catch (plat::SystemException& e) {
      // A host without IPv6 can still listen on IPv4, so this doesn't end the re-creation.
      if (address.family() == AF_INET6 && (e.error == EPFNOSUPPORT || e.error == EAFNOSUPPORT)) {
        vlog.debug("not listening on IPv6: not supported");
        return;
      }
      lastSystemError.reset(new plat::SystemException(e));
    } catch (plat::Exception& e) {
      lastOtherError.reset(new plat::Exception(e));
    }
    // recreate clears the errors and stops at the first failure, so exactly one of these two is
    // set here.
    const plat::Exception& kept =
      lastSystemError ? static_cast<const plat::Exception&>(*lastSystemError) : *lastOtherError;
    vlog.error("not listening on %s: %s", address.endpointText(), kept.str());
    throw RecreateFailed();
  }

  void TcpListenerManager::recreate() {
    lastSystemError.reset();
    lastAddressError.reset();
    lastOtherError.reset();
    // The old sockets go before the new ones are bound, since they may hold the same port.
    closeListeners();
    if (!acceptor || !port) return;
    try {
      // Stays false for a list made up only of separators, which then gets the default addresses.
      bool handled = false;
      if (!addresses.isNull() && !loopbackOnly) {
        plat::String copy(addresses.get());
        char* cursor = copy.buf();
        while (char* item = plat::strSplitAny(cursor, ", ", nullptr)) {
          if (!*item) continue;
          handled = true;
          IpInfo address;
          try {
            address = IpInfo::parseNumeric(item, port);
          } catch (plat::Exception& e) {
            vlog.error("failed to parse address '%s': %s", item, e.str());
            lastAddressError.reset(new IpAddrParseError(e.str()));
            throw RecreateFailed();
          }
          addListener(address);
        }
      }
      if (!handled) {
        addListener(IpInfo(port, loopbackOnly, AF_INET6));
        addListener(IpInfo(port, loopbackOnly, AF_INET));
        // Puts the IPv4 listener first for getListeners and getListenAddresses; if only one was
        // opened there is nothing to swap.
        if (listeners.size() == 2) std::swap(listeners[0], listeners[1]);
      }
    } catch (RecreateFailed&) {
      // If the second of three addresses fails, the first is closed again and the third is never
      // tried.
      closeListeners();
      vlog.error("not accepting connections: failed to listen on at least one address.");
    }
  }

  void TcpListenerManager::getListenAddresses(plat::StringList& out) {
    for (const auto& l : listeners) {
      try {
        const IpInfo& local = l->localInfo();
        if (!local.isAny()) {
          plat::addUnique(out, local.hostText());
          continue;
        }
        // A wildcard address is no use to a client, so it is replaced by this machine's own
        // addresses of the same family.
        LocalAddresses own(local.family());
        for (const IpInfo& a : own.addresses) plat::addUnique(out, a.hostText());
      } catch (plat::Exception& e) {
        vlog.error("%s", e.str());
      }
    }
  }

}
