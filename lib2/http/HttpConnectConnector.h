#ifndef LIB2_HTTP_HTTPCONNECTCONNECTOR_H
#define LIB2_HTTP_HTTPCONNECTCONNECTOR_H

#include "lib1/io/ProxyTcpConnector.h"

#include <memory>

namespace http {

  class HttpResponseHeaderParser;

  // A tunnel through an HTTP proxy's CONNECT method, answering a 407
  // challenge with Basic credentials (stored ones first, then the prompt's)
  // and reconnecting when the proxy closed the connection with it.
  class HttpConnectConnector : public io::ProxyTcpConnector,
                               public io::ProxyPasswdPrompt::Callback {
  public:
    HttpConnectConnector(const char* targetHost, int targetPort, const char* proxyName,
                         io::Io* proxyIo, io::ProxyPasswdPrompt* prompt);
    ~HttpConnectConnector() override;

    void passwordEntered(const char* user, const char* password) override;

  protected:
    void startHandshake() override;
    bool processHandshake() override;

  private:
    typedef bool (HttpConnectConnector::*State)();

    bool newResponse();
    bool readHeaders();
    bool skipBody();
    bool authenticate();
    void sendRequest();
    int status() const;

    int bodyLength = 0;
    int bodySkipped = 0;
    plat::String pendingAuthorization;
    std::unique_ptr<HttpResponseHeaderParser> parser;
    State state = nullptr;
    bool credentialsSent = false;
  };

}

#endif
