#ifndef LIBS_RFB_SECVERIFIER_H
#define LIBS_RFB_SECVERIFIER_H

#include "lib1/plat/Exception.h"

namespace rfb {

  class Connection;

  class SecVerifierCallback {
  public:
    // Must not throw.
    virtual void verified(Connection* conn) = 0;
    virtual ~SecVerifierCallback() {}
  };

  // Judges the server's identity and the connection's protection, taken
  // from the connection's current security object. It answers verified
  // inside the call or later from the event loop, or ends the connection
  // (by throwing, or by closing it later) and never answers.
  class SecVerifier {
  public:
    virtual void verify(Connection* conn, SecVerifierCallback* callback) = 0;
    // Forgets a check still open for callback, so that no answer reaches
    // it; every security object calls it when it is destroyed.
    virtual void cancel(SecVerifierCallback* /*callback*/) {}
    virtual ~SecVerifier() {}
  };

  // The server's identity does not match the one expected for it.
  class BadIdException : public plat::Exception {
  public:
    explicit BadIdException(const char* message) : Exception(message, "BadId") {}
  };

}

#endif
