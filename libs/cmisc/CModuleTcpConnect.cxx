/*
 * Turns a server name into a TCP connector, direct or through a proxy, and supplies the proxy's
 * credentials. createConnector() parses the session's host and passes the module itself as the
 * credential prompt. getUserPasswd() then answers from the options, or keeps the requester in
 * pending and opens a window whose reply arrives in answered(). Failures go through
 * translateError(), which puts readable text in place of the original.
 */
#include "libs/cmisc/CModuleTcpConnect.h"

#include "libs/vwr/CConn.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/EndpointUri.h"
#include "lib1/io/IpInfo.h"
#include "lib1/io/ProxyError.h"
#include "lib1/io/TcpAddrConnector.h"
#include "lib1/io/TcpIo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/http/ProxySettings.h"
#include "libs/cmisc/Messages.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("CModuleTcpConnect");
  cmisc::MessageCatalogue catalogue;

  // The values ProxyType accepts, ended by a null; the empty string is its default.
  const char* const proxyTypes[] = {"", "httpconnect", "socks", nullptr};

  // Indexed by io::ProxyError::kind. translateError() lets only 1 to 7 through, so a new entry
  // needs that check widened as well.
  const char* const proxyErrorKeys[8] = {
    nullptr,
    "cmisc_proxy_Failure",
    "cmisc_proxy_BadProtocol",
    "cmisc_proxy_AuthenticationUnsupported",
    "cmisc_proxy_AuthenticationRequired",
    "cmisc_proxy_AuthenticationFailed",
    "cmisc_proxy_ConnectFailed",
    "cmisc_proxy_ConnectDenied",
  };

  // The reason bit that lets the reconnector try again.
  const int reconnectBit = 2;

  // Sets both forms of the text: message is a fixed array, so its copy is bounded by the array's
  // size, while text gets a duplicate of the whole string.
  void replaceText(rfb::ConnClose& out, const char* text) {
    plat::strCopy(out.message, text, sizeof(out.message));
    out.text = plat::strDup(text);
  }

}

namespace cmisc {

  CFeatureTcpConnect::CFeatureTcpConnect(vwr::CFeatureMgr* manager)
    : vwr::CFeature("TcpConnect", manager) {}

  void CFeatureTcpConnect::registerParameters(vwr::CConnOptions& options) {
    options.addStringParameter("ProxyServer", "cmisc_tcpconnect_param_proxyserver_unix", "", 0)
      ->setSecretPart(io::findUriPassword);
    options.addEnumParameter("ProxyType", "cmisc_tcpconnect_param_proxytype", "", proxyTypes, 0);
    options.addStringParameter("ProxyUserName", "cmisc_tcpconnect_param_proxyusername", "", 0);
    options.addStringParameter("ProxyPassword", "cmisc_tcpconnect_param_proxypassword", "", 0,
                               true);
  }

  void CFeatureTcpConnect::createModule(vwr::CSession* session) {
    addModule(new CModuleTcpConnect(session), true);
  }

  bool carriesProxyPassword(const vwr::CConnOptions& options) {
    plat::ConfigParameter* server = options.find("ProxyServer");
    size_t start, length;
    plat::String text = server ? server->getValueStr() : plat::String();
    // The option's value may have a password inside it, so this copy is wiped too.
    plat::WipeOnExit wipe{text};
    return io::findUriPassword(text, start, length);
  }

  void moveProxyCredentials(vwr::CConnOptions& options) {
    plat::ConfigParameter* server = options.find("ProxyServer");
    if (!server) return;
    plat::String text = server->getValueStr(), address, user, password;
    plat::WipeOnExit wipeText{text}, wipePassword{password};
    // An address without credentials leaves all three options as they were.
    if (!http::splitProxyCredentials(text, address, user, password)) return;
    int priority = server->getPriority();
    options.get("ProxyUserName")->setParam(user, priority);
    vwr::CConnOptions::setSecretText(options.get("ProxyPassword"), password, priority);
    // Rewritten last, so ProxyServer gives up the password only after ProxyUserName and
    // ProxyPassword have been set.
    server->setParam(address, priority);
  }

  const char* TcpConnectEntry::tooltip() { return PLAT_TEXT("cmisc_tcpConnect_tip"); }

  // typed keeps the bare name that the entry reports as its server, while label holds the
  // translated phrase built around it.
  TcpConnectOverrideEntry::TcpConnectOverrideEntry(const char* name)
    : TcpConnectEntry(nullptr), typed(name ? name : "") {
    plat::String shown =
        plat::formatStrings(PLAT_RAW_TEXT("cmisc_tcpConnect_override"), {typed.c_str()});
    label = plat::String(shown.get() ? shown.get() : "");
  }

  // Looks the parameters up once and keeps the pointers. They are later used without null checks,
  // so CFeatureTcpConnect::registerParameters() must have run on these options before a module is
  // made.
  CModuleTcpConnect::CModuleTcpConnect(vwr::CSession* s)
    : vwr::CModule(s), proxyServer(s->options.getStringParameter("ProxyServer")),
      proxyUserName(s->options.getStringParameter("ProxyUserName")),
      proxyType(s->options.getEnumParameter("ProxyType")) {}

  CModuleTcpConnect::~CModuleTcpConnect() {}

  // A numeric address is tried first because an IPv6 one such as ::1 contains colons, which the
  // last test would refuse. Any other host passes if it has none of the listed separators:
  // "myhost" is accepted, "a/b" is not. The port falls back to 5900, the usual RFB port.
  bool CModuleTcpConnect::checkServerName(const char* name, plat::String& host, int& port) {
    io::parseEndpoint(name ? name : "", host, &port, 5900, 100);
    host = io::unbracketHost(host.get());
    // An exception in here just means that the host is not numeric, so the name test decides. One
    // thrown by parseEndpoint() above does reach the caller.
    try {
      if (!io::IpInfo::parseNumeric(host.get(), port).empty()) return true;
    } catch (const plat::Exception&) {
    }
    return strpbrk(host.get(), ":/?#[]@") == nullptr;
  }

  void CModuleTcpConnect::connectionChanged(vwr::CConn*, bool) { window.reset(); }

  bool CModuleTcpConnect::translateError(const plat::Exception& e, rfb::ConnClose& out) {
    if (const io::ProxyError* proxy = dynamic_cast<const io::ProxyError*>(&e)) {
      int code = proxy->kind;
      // Credentials the proxy refused would be refused again, so the automatic retry is switched
      // off: a reason of 3 becomes 1, and the other bits stay.
      if (code == io::ProxyError::AuthenticationFailed) out.reason &= ~reconnectBit;
      const char* reason = nullptr;
      // A credentials failure of our own carries the reason the user needs.
      bool ownFailure = proxy->cause && strcmp(proxy->cause->typeName(), "AuthFailure") == 0;
      // For a failure of our own, or a kind outside the table, reason stays null and userText()
      // gets no catalogue text.
      if (!ownFailure && code >= 1 && code <= 7) reason = PLAT_TEXT(proxyErrorKeys[code]);
      plat::String text = proxy->userText(reason);
      if (text.get()) replaceText(out, text.get());
    } else if (const plat::SystemException* system =
                   dynamic_cast<const plat::SystemException*>(&e)) {
      // The connector's wording comes first and the general TCP wording is used only when it has
      // none. If neither knows the error, out keeps the text it came with.
      plat::String text = io::TcpAddrConnector::errorText(*system);
      if (text.isNull()) text = io::TcpIo::errorText(*system);
      if (text.get()) replaceText(out, text.get());
    } else if (const io::GetAddrInfoException* lookup =
                   dynamic_cast<const io::GetAddrInfoException*>(&e)) {
      plat::String text = io::getAddrInfoErrorText(*lookup);
      if (text.get()) replaceText(out, text.get());
    }
    return false;
  }

  // A name that is refused and one that cannot be parsed both give null, so callers can try any
  // typed text without handling exceptions.
  vwr::ServerListEntry* CModuleTcpConnect::serverListEntry(const char* name, bool override) {
    plat::String host;
    int port = 0;
    try {
      if (!checkServerName(name, host, port)) return nullptr;
    } catch (const plat::Exception&) {
      return nullptr;
    }
    if (override) return new TcpConnectOverrideEntry(name);
    return new TcpConnectEntry(name);
  }

  // Returns null when the host is not a TCP name, but unlike serverListEntry() lets a parsing
  // exception through.
  io::IoConnector* CModuleTcpConnect::createConnector() {
    plat::String host;
    int port = 0;
    if (!checkServerName(session->options.host.get(), host, port)) return nullptr;

    plat::String server = proxyServer->getValueStr();
    plat::WipeOnExit wipe{server};
    // The joined text repeats whatever password the server address holds, hence its own wipe.
    plat::String proxy = http::joinProxyText(proxyType->getValueStr(), server);
    plat::WipeOnExit wipeProxy{proxy};
    http::ConfigProxySettings settings(host.get(), port, proxy);
    // The connector gets this module as its prompt and may call getUserPasswd() while connecting,
    // so the module must live as long as the connector can ask.
    return settings.createConnector(this, nullptr, nullptr);
  }

  void CModuleTcpConnect::getUserPasswd(bool wantUser, bool wantPassword, const char* proxyName,
                                        io::ProxyPasswdPrompt::Callback* callback) {
    plat::String user;
    if (wantUser) user = proxyUserName->getValueStr();
    plat::String stored = session->options.getProxyPassword();
    plat::WipeOnExit wipe{stored};

    // A request for the user name alone never opens the window, even when no name is stored.
    if (!wantPassword) {
      callback->passwordEntered(user.get(), nullptr);
      return;
    }
    if (stored.get() && *stored.get()) {
      callback->passwordEntered(user.get(), stored.get());
      return;
    }
    if (session->connectedOnce) {
      // Nobody is there to answer during an automatic reconnection.
      vlog.info("No stored password for proxy %s", proxyName ? proxyName : "");
      // Set before the throw so that no further attempt follows, as each would meet the same
      // missing password.
      session->reconnectAllowed = false;
      const char* text = PLAT_TEXT("cmisc_tcpConnect_proxyauth_change");
      throw rfb::ConnClose(text, "AuthFailure", 13, text);
    }
    // From here the request is open: this call returns without credentials, and answered()
    // delivers them later through pending.
    pending = callback;
    // Destroys an earlier window before the next one is built; the reset below alone would destroy
    // it only afterwards.
    window.reset();
    window.reset(new PasswdDlg(this, PLAT_TEXT("cmisc_tcpConnect_proxyauth_title"),
                               session->getDialogParent()));
    // A null user means that no name is wanted, an empty one that it is wanted but not known.
    window->setDetails(PLAT_TEXT("cmisc_tcpConnect_proxyauth_server"), proxyName ? proxyName : "",
                       wantUser ? (user.get() ? user.get() : "") : nullptr, wantPassword,
                       nullptr, nullptr);
  }

  void CModuleTcpConnect::answered(bool ok, const char* user, const char* password) {
    // Taken out and cleared before anything else is called, so a request is answered at most once.
    io::ProxyPasswdPrompt::Callback* callback = pending;
    pending = nullptr;
    if (!ok) {
      const char* text = "Authentication cancelled";
      if (session->conn)
        session->conn->close(rfb::ConnClose(text, "AuthCancelled", 0, text));
    } else {
      // Both values are stored before the requester continues, so a later reconnection finds the
      // password and needs no window. A null value leaves its option unchanged.
      if (user)
        proxyUserName->setParam(user, plat::PreferencePriority);
      if (password)
        session->options.setProxyPassword(password);
      if (callback)
        callback->passwordEntered(user, password);
    }
    // Dropped last, since the user and password used above come from this window.
    window.reset();
  }

}
