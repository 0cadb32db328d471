#ifndef LIB2_HTTP_HTTPERROR_H
#define LIB2_HTTP_HTTPERROR_H

#include "lib1/plat/Exception.h"

namespace io { class Io; }

namespace http {

  // An HTTP status as an error: "HTTP status %d (%s)", type "HttpStatus%d".
  class HttpError : public plat::Exception {
  public:
    explicit HttpError(int status);
    int status;
  };

  // "Not Found" and so on; "Unknown Error" for codes without a phrase.
  const char* reasonPhrase(int status);

  // Sends a complete HTML error response and shuts the connection down.
  void writeErrorResponse(int status, io::Io* io);

}

#endif
