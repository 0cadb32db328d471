#ifndef LIB2_HTTP_PROXYSETTINGS_H
#define LIB2_HTTP_PROXYSETTINGS_H

#include "lib1/plat/String.h"

#include <map>

namespace io {
  class IoConnector;
  class ProxyPasswdPrompt;
}

namespace http {

  // Chooses the connector for one target from a proxy configuration: a
  // direct TCP connector, SOCKS5 or HTTP CONNECT. Credentials are never
  // logged; a proxy text in a log line shows its password as "<hidden>".
  class ProxySettings {
  public:
    ProxySettings(const char* targetHost, int targetPort);
    virtual ~ProxySettings() {}

    // A new connector the caller owns. user and password are fallbacks for
    // credentials the configuration does not carry itself.
    virtual io::IoConnector* createConnector(io::ProxyPasswdPrompt* prompt, const char* user,
                                             const char* password) = 0;

  protected:
    io::IoConnector* directConnector();
    io::IoConnector* socks5Connector(const char* proxyName, io::ProxyPasswdPrompt* prompt,
                                     const char* user, const char* password);
    io::IoConnector* httpConnectConnector(const char* proxyName, io::ProxyPasswdPrompt* prompt,
                                          const char* user, const char* password);

    plat::String targetHost;
    int targetPort;
  };

  // "host[:port]" with the default port, as "host:port".
  plat::String proxyEndpoint(const char* host, int defaultPort);

  // The proxies a manual proxy text names by its scheme: http or
  // httpconnect, socks or socks5.
  enum class ProxyKind { Unknown, HttpConnect, Socks5 };

  // The kind a proxy text names by its own scheme: Unknown when it has
  // none or an unknown one.
  ProxyKind proxyKindOfText(const char* text);

  // A manual proxy text as the connector takes it: its kind and its
  // "host:port", the kind's port when the text gives none. The text's
  // credentials are left to the caller. Throws EndpointInvalid or
  // "Unknown proxy type '%s'".
  void parseManualProxy(const char* text, ProxyKind& kind, plat::String& endpoint);

  // The proxy text of the ProxyServer and ProxyType settings: a scheme
  // the server text carries itself is the one in force, else the type's.
  plat::String joinProxyText(const char* type, const char* server);

  // The text with its scheme made kind's ("http", "socks5"), when it
  // carries one.
  plat::String withProxyScheme(const char* text, ProxyKind kind);

  // A proxy text with any password replaced by "<hidden>", for log lines.
  plat::String maskProxyText(const char* text);

  // A proxy text that carries a password, taken apart: the text without
  // its user information, and the user and password (%-escapes decoded
  // where they are whole) for the proxy's own settings. False, with
  // nothing set, when it carries none.
  bool splitProxyCredentials(const char* text, plat::String& address, plat::String& user,
                             plat::String& password);

  // The user a proxy text's user information names, with or without a
  // password after it, decoded as splitProxyCredentials decodes it. False,
  // with user unset, when the text has no user information.
  bool proxyTextUser(const char* text, plat::String& user);

  // The session's choice: "_env_" or "<system>" as the host of the proxy
  // text mean the system's settings, anything else a manual proxy.
  class ConfigProxySettings : public ProxySettings {
  public:
    ConfigProxySettings(const char* host, int port, const char* proxyText);
    io::IoConnector* createConnector(io::ProxyPasswdPrompt* prompt, const char* user,
                                     const char* password) override;

  private:
    plat::String proxyText;
  };

  // A proxy URI: http or httpconnect (port 80), socks or socks5 (1080).
  class ManualProxySettings : public ProxySettings {
  public:
    ManualProxySettings(const char* host, int port, const char* proxyText);
    // Throws "Unknown proxy type '%s'".
    io::IoConnector* createConnector(io::ProxyPasswdPrompt* prompt, const char* user,
                                     const char* password) override;

  private:
    plat::String proxyText;
  };

  // Proxies by protocol with a bypass list, as environments and system
  // files name them.
  class ProtocolProxySettings : public ProxySettings {
  public:
    enum Entry { HttpProxy = 0, HttpsProxy = 1, SocksProxy = 2, SocksVersion = 3, Bypass = 4 };
    typedef std::map<int, plat::String> Entries;

    ProtocolProxySettings(const char* host, int port, const Entries& entries);

    io::IoConnector* createConnector(io::ProxyPasswdPrompt* prompt, const char* user,
                                     const char* password) override;
    // Null when no proxy applies.
    io::IoConnector* createProtocolConnector(io::ProxyPasswdPrompt* prompt, const char* user,
                                             const char* password);
    bool isBypassed();
    // The proxy name of an entry whose scheme is one of the two, with the
    // entry's own credentials; null when there is none.
    plat::String lookupProxy(int entry, const char* scheme1, const char* scheme2,
                             plat::String& user, plat::String& password);

  protected:
    Entries entries;
  };

  // Entries from http_proxy, https_proxy, SOCKS_SERVER, SOCKS_VERSION and
  // no_proxy, each also in the other case.
  class EnvironmentProxySettings : public ProtocolProxySettings {
  public:
    EnvironmentProxySettings(const char* host, int port);
  };

  // The environment first, then the system's proxy file, else direct.
  class UnixProxySettings : public ProxySettings {
  public:
    UnixProxySettings(const char* host, int port);
    io::IoConnector* createConnector(io::ProxyPasswdPrompt* prompt, const char* user,
                                     const char* password) override;

    // "/etc/sysconfig/proxy", or the file a test put in its place.
    static const char* systemFile();
    static void setSystemFile(const char* path);
  };

}

#endif
