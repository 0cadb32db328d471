#include "lib1/io/IoConnector.h"

#include "lib1/io/Io.h"

namespace io {

  Io* IoConnector::connect() { throw plat::Exception("IoConnector::connect() not implemented"); }

  const char* IoConnector::connectionType(bool) { return nullptr; }

  IoConnectorBase::~IoConnectorBase() { startTimer.stop(); }

  void IoConnectorBase::startConnect(IoConnected* r) {
    receiver = r;
    startTimer.start(0);
  }

  void IoConnectorBase::cancel() {
    receiver = nullptr;
    stop();
    startTimer.stop();
  }

  bool IoConnectorBase::timerExpired(plat::Timer*) {
    start();
    return false;
  }

  void IoConnector::reportConnected(Io* io) {
    IoConnected* r = receiver;
    receiver = nullptr;
    if (r)
      r->connected(this, io);
    else
      io->shutdown(false, false);
  }

  void IoConnector::reportFailed(const plat::Exception& e) {
    IoConnected* r = receiver;
    receiver = nullptr;
    if (r) r->connectFailed(this, e);
  }

}
