/*
 * Starts connection attempts from a timer and reports each outcome at most once. startConnect
 * stores the receiver, the timer calls start, and the attempt ends in reportConnected or
 * failAttempt.
 */
#include "lib1/io/IoConnector.h"

#include "lib1/io/Io.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

namespace io {

  Io* IoConnector::connect() { throw plat::Exception("IoConnector::connect() not implemented"); }

  const char* IoConnector::connectionType(bool) { return nullptr; }

  // The derived part is already gone here, so a derived destructor has to release what its attempt
  // holds.
  IoConnectorBase::~IoConnectorBase() { startTimer.stop(); }

  void IoConnectorBase::failAttempt(plat::LogWriter& log, const plat::Exception& e) {
    if (log.enabled(100)) {
      char line[256] = "";
      if (e.typeName()[0]) plat::appendFormat(line, sizeof(line), "[%s] ", e.typeName());
      plat::strAppend(line, sizeof(line), e.str());
      log.debug("%s", line);
    }
    stop();
    reportFailed(e);
  }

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
    // Cleared before the call, because the receiver may destroy this connector or start it again
    // from inside the callback.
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
