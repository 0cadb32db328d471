#ifndef LIB1_IO_IOCONNECTORMULTI_H
#define LIB1_IO_IOCONNECTORMULTI_H

#include "lib1/io/IoConnector.h"

#include <memory>
#include <vector>

namespace io {

  // Tries its connectors one after another; the first connection wins and
  // the failure of the last one is what the receiver hears.
  class IoConnectorMulti : public IoConnector, public IoConnected {
  public:
    // Takes ownership; connectors are tried in the order added.
    void add(IoConnector* connector);
    size_t size() const { return ics.size(); }

    void startConnect(IoConnected* receiver) override;
    Io* connect() override;
    void cancel() override;

    void connected(IoConnector* connector, Io* io) override;
    void connectFailed(IoConnector* connector, const plat::Exception& e) override;

  private:
    std::vector<std::unique_ptr<IoConnector>> ics;
    int index = -1;
  };

}

#endif
