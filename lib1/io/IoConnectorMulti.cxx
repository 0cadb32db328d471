/*
 * Starts one connector at a time with itself as receiver, and starts the next from inside the
 * failure callback of the one before.
 */
#include "lib1/io/IoConnectorMulti.h"

#include "lib1/io/Io.h"

namespace io {

  void IoConnectorMulti::add(IoConnector* connector) { ics.emplace_back(connector); }

  void IoConnectorMulti::startConnect(IoConnected* r) {
    PLAT_ASSERT(!ics.empty());
    receiver = r;
    index = 0;
    ics[0]->startConnect(this);
  }

  void IoConnectorMulti::connected(IoConnector*, Io* io) { reportConnected(io); }

  void IoConnectorMulti::connectFailed(IoConnector*, const plat::Exception& e) {
    // With three connectors, failures at index 0 and 1 move on, and a failure at index 2 is
    // reported.
    if (index + 1 >= static_cast<int>(ics.size())) {
      reportFailed(e);
      return;
    }
    ics[++index]->startConnect(this);
  }

  void IoConnectorMulti::cancel() {
    receiver = nullptr;
    if (index >= 0) ics[index]->cancel();
  }

  Io* IoConnectorMulti::connect() {
    PLAT_ASSERT(!ics.empty());
    for (size_t i = 0;; i++) {
      try {
        return ics[i]->connect();
      } catch (plat::Exception&) {
        // Earlier failures are dropped; the last connector's exception reaches the caller.
        if (i + 1 == ics.size()) throw;
      }
    }
  }

}
