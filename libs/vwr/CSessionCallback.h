#ifndef LIBS_VWR_CSESSIONCALLBACK_H
#define LIBS_VWR_CSESSIONCALLBACK_H

namespace vwr {

  class CSession;

  // The owner of a session. It destroys the session only from
  // sessionEnded.
  class CSessionCallback {
  public:
    virtual ~CSessionCallback() {}
    // Every module agreed to close.
    virtual void sessionClosing(CSession*) {}
    // From a zero-delay timer: the session may be destroyed now.
    virtual void sessionEnded(CSession* session) = 0;
    // Initialisation done, before the first update request.
    virtual void sessionConnected(CSession*) {}
    // The connection closed; its object still exists.
    virtual void connectionClosing(CSession*) {}
    virtual void connectionDeleted(CSession*) {}
    // The close alert was acknowledged (from a zero-delay timer).
    virtual void closeRequested(CSession* session);
  };

}

#endif
