#ifndef LIBS_RFBSEC_CSECTYPEWAITING_H
#define LIBS_RFBSEC_CSECTYPEWAITING_H

#include "libs/rfb/CSecType.h"

namespace rfb { class Connection; }

namespace rfbsec {

  // A security type that waits for answers from the identity check or the
  // password prompt, pausing the connection's reading meanwhile.
  class CSecTypeWaiting : public rfb::CSecType {
  protected:
    CSecTypeWaiting(int id, rfb::Connection* conn) : CSecType(id), conn(conn), paused(false) {}
    // Pauses reading until resume; returns false for processMsg.
    bool suspend();
    // Resumes only a pause made by suspend: an answer given inside the
    // asking call needs none.
    void resume();
    // The server must stay quiet while an answer is awaited.
    void checkNoData();
    // Thrown by checkNoData; each type words it its own way.
    virtual void unexpectedData();
    rfb::Connection* conn;

  private:
    bool paused;
  };

}

#endif
