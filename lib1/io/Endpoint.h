#ifndef LIB1_IO_ENDPOINT_H
#define LIB1_IO_ENDPOINT_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

// Endpoint texts as users type them: a host, then optionally ':' and a
// display number (a port when outside the display range) or "::" and a
// literal port. IPv6 literals are written in brackets.
namespace io {

  // A malformed endpoint or URI; the message is the translated text of one
  // of the "io_error_endpoint_" keys.
  class EndpointInvalid : public plat::Exception {
  public:
    explicit EndpointInvalid(const char* key);
  };

  // Splits text into host (brackets kept; "localhost" when empty) and port.
  // Without port output no port is accepted; a negative base port makes a
  // port required; a display range of 0 makes one colon an ordinary port.
  // host is null after a failure.
  void parseEndpoint(const char* text, plat::String& host, int* port, int basePort,
                     int displayRange);

  // The shortest text parseEndpoint reads back as host and port with the
  // same base port and display range.
  plat::String formatEndpoint(const char* host, int port, int basePort, int displayRange);

  plat::String bracketHost(const char* host);
  plat::String unbracketHost(const char* host);

  // Parses with basePort and no display range, then formats again.
  plat::String normaliseEndpoint(const char* text, int basePort);

}

#endif
