#ifndef LIBS_CMISC_CMODULETCPCONNECT_H
#define LIBS_CMISC_CMODULETCPCONNECT_H

#include "lib1/io/ProxyPasswdPrompt.h"
#include "lib1/plat/String.h"
#include "libs/cmisc/PasswdDlg.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/ServerListEntry.h"

#include <memory>
#include <string>

namespace plat {
  class EnumParameter;
  class StringParameter;
}
namespace vwr { class CConnOptions; }

namespace cmisc {

  // The default way to a server: direct TCP, or through an HTTP CONNECT or
  // SOCKS5 proxy chosen by ProxyServer and ProxyType.
  class CFeatureTcpConnect : public vwr::CFeature {
  public:
    explicit CFeatureTcpConnect(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

  // Whether ProxyServer carries a password inside its address.
  bool carriesProxyPassword(const vwr::CConnOptions& options);
  // Moves a password inside ProxyServer, with the user before it, into
  // ProxyUserName and ProxyPassword (in its stored form) at the priority
  // ProxyServer holds it, which keeps the address alone: the connection
  // goes as before, and the password now lives where secrets are kept.
  void moveProxyCredentials(vwr::CConnOptions& options);

  // A list entry for a TCP server name, shown as typed.
  class TcpConnectEntry : public vwr::ServerListEntry {
  public:
    explicit TcpConnectEntry(const char* name) : vwr::ServerListEntry(name) {}
    const char* iconName() override { return "tcpConnect"; }
    const char* tooltip() override;
  };

  // The entry for what the user types: 'Connect to "%S"'.
  class TcpConnectOverrideEntry : public TcpConnectEntry {
  public:
    explicit TcpConnectOverrideEntry(const char* name);
    const char* serverName() override { return typed.c_str(); }
    const char* displayName() override { return typed.c_str(); }

  private:
    std::string typed;
  };

  class CModuleTcpConnect : public vwr::CModule, public io::ProxyPasswdPrompt,
                            public PasswdDlg::Callback {
  public:
    explicit CModuleTcpConnect(vwr::CSession* session);
    ~CModuleTcpConnect() override;

    // Whether name is a TCP address; throws io::EndpointInvalid when it
    // breaks the endpoint rule.
    static bool checkServerName(const char* name, plat::String& host, int& port);

    void connectionChanged(vwr::CConn* conn, bool created) override;
    // Replaces the text of connection, lookup and proxy failures; never
    // claims the reason for itself.
    bool translateError(const plat::Exception& e, rfb::ConnClose& out) override;
    vwr::ServerListEntry* serverListEntry(const char* name, bool override) override;
    io::IoConnector* createConnector() override;

    // Stored credentials, else the password window; during a reconnection
    // the attempt fails with "Proxy authentication has changed." instead.
    void getUserPasswd(bool wantUser, bool wantPassword, const char* proxyName,
                       io::ProxyPasswdPrompt::Callback* callback) override;
    // The window's answer.
    void answered(bool ok, const char* user, const char* password) override;

    PasswdDlg* getWindow() const { return window.get(); }

  private:
    io::ProxyPasswdPrompt::Callback* pending = nullptr;
    std::unique_ptr<PasswdDlg> window;
    plat::StringParameter* proxyServer;
    plat::StringParameter* proxyUserName;
    plat::EnumParameter* proxyType;
  };

}

#endif
