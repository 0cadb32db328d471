/*
 * Declares the connector that reaches a target through a SOCKS5 proxy, itself acting as the
 * callback that receives the prompted user and password.
 */
#ifndef LIB1_IO_SOCKS5CONNECTOR_H
#define LIB1_IO_SOCKS5CONNECTOR_H

#include "lib1/io/ProxyTcpConnector.h"

namespace io {

  // SOCKS version 5 with the user name and password method.
  class Socks5Connector : public ProxyTcpConnector, public ProxyPasswdPrompt::Callback {
  public:
    Socks5Connector(const char* targetHost, int targetPort, const char* proxyName, Io* proxyIo,
                    ProxyPasswdPrompt* prompt);

    void passwordEntered(const char* user, const char* password) override;

  protected:
    void startHandshake() override;
    bool processHandshake() override;

  private:
    typedef bool (Socks5Connector::*State)();

    bool methodReply();
    bool sendCredentials();
    bool waitForCredentials();
    bool credentialsReply();
    bool connectReply();
    void sendConnectRequest();

    // The step the next processHandshake call runs; startHandshake and passwordEntered set it as
    // well as the steps.
    State state;
  };

}

#endif
