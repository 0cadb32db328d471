#ifndef LIB1_IO_IOCONNECTOR_H
#define LIB1_IO_IOCONNECTOR_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/Timer.h"

namespace plat {
  class LogWriter;
}

namespace io {

  class Io;
  class IoConnected;

  // One outgoing connection attempt. After startConnect exactly one of
  // connected and connectFailed follows, never from inside startConnect,
  // unless cancel comes first. Destroying a connector cancels it.
  class IoConnector {
  public:
    virtual ~IoConnector() {}
    virtual void startConnect(IoConnected* receiver) = 0;
    // Connects on the calling thread, blocking it; the caller owns the Io.
    virtual Io* connect();
    virtual void cancel() = 0;
    // The kind of connection for the user, or null.
    virtual const char* connectionType(bool translated);

  protected:
    // Each is the last step of the operation that calls it: the receiver
    // may destroy this connector. Without a receiver the Io is shut down.
    void reportConnected(Io* io);
    void reportFailed(const plat::Exception& e);

    IoConnected* receiver = nullptr;
  };

  class IoConnected {
  public:
    virtual ~IoConnected() {}
    // The receiver owns io from now on.
    virtual void connected(IoConnector* connector, Io* io) = 0;
    // e is valid only during the call.
    virtual void connectFailed(IoConnector* connector, const plat::Exception& e) = 0;
  };

  // A connector that begins its work from a zero-delay timer, so that
  // nothing is reported from inside startConnect.
  class IoConnectorBase : public IoConnector, public plat::Timer::Callback {
  public:
    IoConnectorBase() : startTimer(this) {}
    ~IoConnectorBase() override;

    void startConnect(IoConnected* receiver) override;
    void cancel() override;
    bool timerExpired(plat::Timer* timer) override;

  protected:
    virtual void start() {}
    // Releases whatever the attempt holds.
    virtual void stop() = 0;
    // Ends the attempt: e goes to log's debug level as "[type] text", then
    // stop() and the report to the receiver.
    void failAttempt(plat::LogWriter& log, const plat::Exception& e);

  private:
    plat::Timer startTimer;
  };

}

#endif
