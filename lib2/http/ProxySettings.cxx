/*
 * Turns proxy configuration into a connector for one target. ConfigProxySettings sends the proxy
 * text either to ManualProxySettings or, for the two special host names, to UnixProxySettings,
 * which tries the environment and then the system's file. Both of these sources go through
 * ProtocolProxySettings, where a null connector means "nothing configured here, try the next
 * source" and a direct connector is a final answer. The free functions take proxy texts apart and
 * rebuild them; copies that can hold a password are wiped along the way.
 */
#include "lib2/http/ProxySettings.h"

#include "lib2/http/HttpConnectConnector.h"
#include "lib1/io/Endpoint.h"
#include "lib1/io/EndpointUri.h"
#include "lib1/io/IpInfo.h"
#include "lib1/io/NetMask.h"
#include "lib1/io/Socks5Connector.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/os/ShellVar.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FileInStream.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

  plat::LogWriter vlog("ProxySettings");

  plat::String systemFileOverride;

  struct EntryInfo {
    const char* label;
    const char* variable;
  };

  // Indexed by ProtocolProxySettings::Entry, so the order must follow that enum. Bypass has no
  // label because labels are printed by lookupProxy, which must not be called for it.
  const EntryInfo entryInfo[] = {
    {"HTTP proxy", "http_proxy"},
    {"HTTPS proxy", "https_proxy"},
    {"SOCKS proxy", "SOCKS_SERVER"},
    {"SOCKS version", "SOCKS_VERSION"},
    {nullptr, "no_proxy"},
  };

  // Null equals nothing, not even another null, so a text without a scheme ends up as
  // ProxyKind::Unknown.
  bool sameText(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

  // A '%' that begins no escape stands for itself.
  plat::String decodedLeniently(const char* text) {
    try {
      return io::uriDecode(text, false);
    } catch (const plat::Exception&) {
      // One bad escape returns the whole text as written, so valid escapes elsewhere in it stay
      // undecoded too.
      return plat::String(text);
    }
  }

  http::ProxyKind proxyKind(const char* scheme) {
    if (sameText(scheme, "http") || sameText(scheme, "httpconnect")) return http::ProxyKind::HttpConnect;
    if (sameText(scheme, "socks") || sameText(scheme, "socks5")) return http::ProxyKind::Socks5;
    return http::ProxyKind::Unknown;
  }

  // The variable in the other case: wholly lower when it begins upper,
  // else wholly upper.
  plat::String otherCase(const char* name) {
    // The first character alone decides: "http_proxy" gives "HTTP_PROXY", "SOCKS_SERVER" gives
    // "socks_server".
    plat::String copy(name);
    if (isupper(static_cast<unsigned char>(name[0])))
      plat::toLower(copy);
    else
      plat::toUpper(copy);
    return copy;
  }

  // Removes one trailing '.'.
  plat::String withoutTrailingDot(const char* text) {
    size_t n = strlen(text);
    if (n && text[n - 1] == '.') n--;
    return plat::strDup(text, static_cast<int>(n));
  }

  bool matchesNameRule(const char* rawItem, const char* target) {
    plat::String item = withoutTrailingDot(rawItem);
    const char* rule = item.get();
    // "*.example.com" becomes ".example.com" and is then handled as a suffix rule. It matches
    // "a.example.com" but not "example.com", since the target must be longer than the rule. A rule
    // without a leading dot has to equal the whole name, ignoring case.
    if (rule[0] == '*' && rule[1] == '.' && rule[2]) rule++;
    if (strcmp(rule, "<local>") == 0) return strchr(target, '.') == nullptr;
    size_t ruleLength = strlen(rule), targetLength = strlen(target);
    if (rule[0] == '.')
      return targetLength > ruleLength && strcasecmp(target + targetLength - ruleLength, rule) == 0;
    return strcasecmp(rule, target) == 0;
  }

}

namespace http {

  ProxySettings::ProxySettings(const char* host, int port) : targetHost(host), targetPort(port) {}

  io::IoConnector* ProxySettings::directConnector() {
    vlog.debug("Using direct connection");
    return new io::TcpConnector(targetHost, targetPort);
  }

  io::IoConnector* ProxySettings::socks5Connector(const char* proxyName, io::ProxyPasswdPrompt* prompt,
                                                  const char* user, const char* password) {
    vlog.debug("Using SOCKS 5 proxy %s", proxyName);
    io::Socks5Connector* c = new io::Socks5Connector(targetHost, targetPort, proxyName, nullptr, prompt);
    // An empty string counts as given here; the call is skipped when both pointers are null.
    if (user || password) c->setUserPasswd(user, password);
    return c;
  }

  io::IoConnector* ProxySettings::httpConnectConnector(const char* proxyName,
                                                       io::ProxyPasswdPrompt* prompt,
                                                       const char* user, const char* password) {
    vlog.debug("Using HTTP CONNECT proxy %s", proxyName);
    HttpConnectConnector* c = new HttpConnectConnector(targetHost, targetPort, proxyName, nullptr, prompt);
    if (user || password) c->setUserPasswd(user, password);
    return c;
  }

  plat::String proxyEndpoint(const char* host, int defaultPort) {
    plat::String name;
    int port = 0;
    io::parseEndpoint(host, name, &port, defaultPort, 0);
    return io::formatEndpoint(name, port, -1, 0);
  }

  ProxyKind proxyKindOfText(const char* text) {
    size_t length;
    if (!io::findUriScheme(text, length)) return ProxyKind::Unknown;
    return proxyKind(plat::strDup(text, static_cast<int>(length)));
  }

  void parseManualProxy(const char* text, ProxyKind& kind, plat::String& endpoint) {
    io::EndpointUri uri(text);
    kind = proxyKind(uri.scheme);
    if (kind == ProxyKind::Unknown)
      throw plat::ExceptionFmt("Unknown proxy type '%s'", uri.scheme.get() ? uri.scheme.get() : "");
    // An empty host would be taken for this machine: "socks5://" typed
    // before its host, or a scheme left half deleted ("//proxy:1080").
    if (uri.host.isNull() || !*uri.host.get()) throw io::EndpointInvalid("io_error_endpoint_empty");
    endpoint = proxyEndpoint(uri.host, kind == ProxyKind::Socks5 ? 1080 : 80);
  }

  plat::String joinProxyText(const char* type, const char* server) {
    size_t length;
    plat::DString text;
    // The server text may carry a password, hence the wiping buffer.
    text.setWipe(true);
    if (type && *type && !io::findUriScheme(server, length)) {
      text.append(type);
      text.append("://");
    }
    text.append(server ? server : "");
    plat::String joined = text.release();
    // Callers get an empty string instead of null when there was nothing to join.
    return joined.isNull() ? plat::String("") : joined;
  }

  plat::String withProxyScheme(const char* text, ProxyKind kind) {
    size_t length;
    if (!io::findUriScheme(text, length) || kind == ProxyKind::Unknown) return plat::strDup(text);
    plat::DString out;
    out.setWipe(true);
    out.append(kind == ProxyKind::Socks5 ? "socks5" : "http");
    out.append(text + length);
    return out.release();
  }

  plat::String maskProxyText(const char* text) {
    return plat::hideSecretPart(text, io::findUriPassword);
  }

  bool proxyTextUser(const char* text, plat::String& user) {
    size_t info, infoLength;
    if (!io::findUriUserInfo(text, info, infoLength)) return false;
    // The split at the first colon comes before decoding, so an escaped colon stays part of the
    // user: "a%3Ab:pw" names the user "a:b".
    const char* colon = static_cast<const char*>(memchr(text + info, ':', infoLength));
    size_t userLength = colon ? static_cast<size_t>(colon - (text + info)) : infoLength;
    user = decodedLeniently(plat::strDup(text + info, static_cast<int>(userLength)));
    return true;
  }

  bool splitProxyCredentials(const char* text, plat::String& address, plat::String& user,
                             plat::String& password) {
    size_t info, infoLength, start, length;
    // Both searches have to succeed before an output is touched, which is what leaves the caller's
    // strings alone on false.
    if (!io::findUriPassword(text, start, length) || !io::findUriUserInfo(text, info, infoLength))
      return false;
    plat::DString rest;
    rest.append(text, static_cast<int>(info));
    rest.append(text + info + infoLength + 1);
    address = rest.empty() ? plat::String("") : rest.release();
    proxyTextUser(text, user);
    plat::String written = plat::strDup(text + start, static_cast<int>(length));
    // The undecoded copy is as secret as the password itself. The guard is declared after the
    // string, so it is destroyed first, while the string still exists.
    plat::WipeOnExit wipe{written};
    plat::wipeAndReplace(password, decodedLeniently(written));
    return true;
  }

  // ---- configured text

  ConfigProxySettings::ConfigProxySettings(const char* host, int port, const char* text)
    : ProxySettings(host, port), proxyText(text) {}

  io::IoConnector* ConfigProxySettings::createConnector(io::ProxyPasswdPrompt* prompt,
                                                        const char* user, const char* password) {
    // An empty text ends in a direct connection, which ManualProxySettings chooses.
    if (proxyText.isNull() || !*proxyText.get())
      return ManualProxySettings(targetHost, targetPort, proxyText).createConnector(prompt, nullptr, nullptr);
    plat::String address, ownUser, ownPassword;
    // Set up before the password is filled in, so that the returns and exceptions below all pass
    // through the wipe.
    plat::WipeOnExit wipe{ownPassword};
    bool carried = splitProxyCredentials(proxyText, address, ownUser, ownPassword);
    // With a password present, the URI is parsed from the stripped address, so a stray '%' in the
    // password does not reach the URI parser.
    io::EndpointUri uri(carried ? address.get() : proxyText.get());
    // The special names are compared with case. The caller's user and password are not handed to a
    // manual proxy: it gets null for both and relies on its own text or the prompt.
    if (uri.host.isNull() || (strcmp(uri.host, "_env_") != 0 && strcmp(uri.host, "<system>") != 0))
      return ManualProxySettings(targetHost, targetPort, proxyText).createConnector(prompt, nullptr, nullptr);
    if (carried) {
      user = ownUser;
      password = ownPassword;
    }
    return UnixProxySettings(targetHost, targetPort).createConnector(prompt, user, password);
  }

  ManualProxySettings::ManualProxySettings(const char* host, int port, const char* text)
    : ProxySettings(host, port), proxyText(text) {}

  io::IoConnector* ManualProxySettings::createConnector(io::ProxyPasswdPrompt* prompt,
                                                        const char* user, const char* password) {
    if (proxyText.isNull() || !*proxyText.get()) return directConnector();
    // A password is taken as the options page takes it: a '%' that begins
    // no escape is part of it, so "50%off" works given either way.
    plat::String address, ownUser, ownPassword;
    plat::WipeOnExit wipe{ownPassword};
    const char* text = proxyText;
    // There are three cases. A text with a password supplies both credentials and is reduced to
    // its address; a text with a user alone supplies that user and no password; a text with
    // neither leaves the caller's pair in force.
    if (splitProxyCredentials(proxyText, address, ownUser, ownPassword)) {
      user = ownUser;
      password = ownPassword;
      text = address;
    } else {
      io::EndpointUri uri(proxyText);
      if (!uri.user.isNull()) {
        // Moved out of uri because that object ends with this block, while user is still read
        // through the pointer further down.
        ownUser = std::move(uri.user);
        user = ownUser;
        // The caller's password belongs to the caller's user, so it must not be paired with the
        // user named in the text.
        password = nullptr;
      }
    }
    ProxyKind kind;
    plat::String endpoint;
    // Throws before a connector has been allocated, so a bad text leaks nothing.
    parseManualProxy(text, kind, endpoint);
    if (kind == ProxyKind::Socks5) return socks5Connector(endpoint, prompt, user, password);
    return httpConnectConnector(endpoint, prompt, user, password);
  }

  // ---- by protocol

  ProtocolProxySettings::ProtocolProxySettings(const char* host, int port, const Entries& e)
    : ProxySettings(host, port), entries(e) {}

  io::IoConnector* ProtocolProxySettings::createConnector(io::ProxyPasswdPrompt* prompt,
                                                          const char* user, const char* password) {
    io::IoConnector* c = createProtocolConnector(prompt, user, password);
    return c ? c : directConnector();
  }

  io::IoConnector* ProtocolProxySettings::createProtocolConnector(io::ProxyPasswdPrompt* prompt,
                                                                  const char* user,
                                                                  const char* password) {
    // A bypassed target gets a direct connector, not null. Null would make UnixProxySettings go on
    // to the system's file and perhaps pick a proxy from there.
    if (isBypassed()) {
      vlog.debug("Host appears in proxy bypass list");
      return directConnector();
    }
    plat::String entryUser, entryPassword;
    plat::String name = lookupProxy(SocksProxy, "socks", "socks5", entryUser, entryPassword);
    if (!name.isNull()) {
      Entries::const_iterator version = entries.find(SocksVersion);
      int number;
      // A missing or unparsable version is accepted as 5. With "4" the SOCKS entry is passed over
      // and the HTTP entries below get their turn.
      if (version != entries.end() && plat::parseInt(&number, version->second, 10) && number != 5) {
        vlog.debug("Socks version %s is not supported", version->second.get());
      } else {
        // The entry's credentials count as a pair: unless it has both, the caller's pair is used,
        // so a user and a password from different sources are not mixed.
        bool own = !entryUser.isNull() && !entryPassword.isNull();
        io::IoConnector* c = socks5Connector(name, prompt, own ? entryUser.get() : user,
                                             own ? entryPassword.get() : password);
        // Has to follow the creation of the connector, which reads the password through a pointer
        // into this string.
        plat::wipeAndReplace(entryPassword, plat::String());
        return c;
      }
    }
    // The HTTPS entry takes precedence over the HTTP one, and either may carry either scheme.
    name = lookupProxy(HttpsProxy, "http", "https", entryUser, entryPassword);
    if (name.isNull()) name = lookupProxy(HttpProxy, "http", "https", entryUser, entryPassword);
    if (name.isNull()) {
      vlog.debug("No system proxy settings");
      return nullptr;
    }
    bool own = !entryUser.isNull() && !entryPassword.isNull();
    io::IoConnector* c = httpConnectConnector(name, prompt, own ? entryUser.get() : user,
                                              own ? entryPassword.get() : password);
    plat::wipeAndReplace(entryPassword, plat::String());
    return c;
  }

  // Returns null alike for an entry that is missing, has another scheme, has no host or cannot be
  // parsed, so the caller simply moves on to the next entry. The schemes are compared with case
  // here, unlike in proxyKind.
  plat::String ProtocolProxySettings::lookupProxy(int entry, const char* scheme1, const char* scheme2,
                                                  plat::String& user, plat::String& password) {
    Entries::const_iterator it = entries.find(entry);
    if (it == entries.end()) {
      vlog.debug("%s is %s", entryInfo[entry].label, "not set");
      return plat::String();
    }
    vlog.debug("%s is %s", entryInfo[entry].label, maskProxyText(it->second).get());
    try {
      io::EndpointUri uri(it->second);
      const char* scheme = uri.scheme;
      if (scheme && strcmp(scheme, scheme1) != 0 && strcmp(scheme, scheme2) != 0) return plat::String();
      const char* effective = scheme ? scheme : scheme1;
      if (uri.host.isNull() || !*uri.host.get()) return plat::String();
      int defaultPort = strcmp(effective, "http") == 0 ? 80 : strcmp(effective, "https") == 0 ? 443 : 1080;
      plat::String name = proxyEndpoint(uri.host, defaultPort);
      // Both outputs are overwritten even when this entry has no credentials, so those of a SOCKS
      // entry rejected for its version cannot end up with an HTTP proxy.
      user = uri.user;
      plat::wipeAndReplace(password, std::move(uri.password));
      return name;
    } catch (plat::Exception&) {
      return plat::String();
    }
  }

  bool ProtocolProxySettings::isBypassed() {
    Entries::const_iterator it = entries.find(Bypass);
    if (it == entries.end()) return false;
    vlog.debug("Bypass list is %s", it->second.get());
    plat::String host = io::unbracketHost(targetHost);
    bool numeric = true;
    try {
      // Used purely as a test: an exception means the target is a name, not an address.
      io::IpInfo::parseNumeric(host, targetPort);
    } catch (plat::Exception&) {
      numeric = false;
    }
    plat::String name = withoutTrailingDot(host);

    // Splitting works in place, so it gets a copy and the stored entry stays whole.
    plat::String list(it->second.get());
    char* cursor = list.buf();
    while (char* raw = plat::strSplitAny(cursor, ", \t", nullptr)) {
      // Adjacent separators, as in "a, b", produce empty pieces.
      if (!*raw) continue;
      plat::String item(raw);
      plat::String itemHost;
      int itemPort = 0;
      try {
        io::parseEndpoint(raw, itemHost, &itemPort, -1, 0);
      } catch (plat::Exception&) {
        // Cleared in case parsing had set it before failing. The item is then used whole and
        // applies to any port.
        itemHost = nullptr;
      }
      if (!itemHost.isNull()) {
        // An item that did parse with a port applies to that port alone.
        if (itemPort != targetPort) continue;
        item = io::unbracketHost(itemHost);
      }
      if (strcmp(item, "*") == 0) return true;
      bool isNetwork = false;
      try {
        io::NetMask mask(item);
        // Reached when the constructor accepted the item as a network; otherwise the flag stays
        // false and the item is tried as a name.
        isNetwork = true;
        if (numeric && mask.matches(host)) return true;
      } catch (plat::Exception&) {
      }
      // Name rules are for named targets. A numeric target can be bypassed by a network or by "*",
      // so "<local>" does not catch an address without dots, such as an IPv6 one.
      if (isNetwork || numeric) continue;
      if (matchesNameRule(item, name)) return true;
    }
    return false;
  }

  EnvironmentProxySettings::EnvironmentProxySettings(const char* host, int port)
    : ProtocolProxySettings(host, port, Entries()) {
    // Relies on the Entry values running without gaps from HttpProxy to Bypass.
    for (int entry = HttpProxy; entry <= Bypass; entry++) {
      const char* name = entryInfo[entry].variable;
      const char* value = getenv(name);
      // The other case is consulted when the first is unset, not when it is empty: an empty
      // http_proxy hides HTTP_PROXY and then counts as no proxy.
      if (!value) value = getenv(otherCase(name));
      if (value) entries[entry] = plat::String(value);
    }
  }

  // ---- the system's settings

  UnixProxySettings::UnixProxySettings(const char* host, int port) : ProxySettings(host, port) {}

  const char* UnixProxySettings::systemFile() {
    return systemFileOverride.isNull() ? "/etc/sysconfig/proxy" : systemFileOverride.get();
  }

  void UnixProxySettings::setSystemFile(const char* path) { systemFileOverride = plat::String(path); }

  io::IoConnector* UnixProxySettings::createConnector(io::ProxyPasswdPrompt* prompt,
                                                      const char* user, const char* password) {
    EnvironmentProxySettings environment(targetHost, targetPort);
    // This also returns the direct connector of a target on the environment's bypass list, so the
    // file is not read for it.
    if (io::IoConnector* c = environment.createProtocolConnector(prompt, user, password)) return c;

    ProtocolProxySettings::Entries found;
    try {
      rdr::FileInStream in(systemFile());
      plat::DString line;
      // The loop ends by exception or by the break. EndOfStream means the file was read
      // completely, and its handler is where the entries are put to use.
      while (true) {
        const char* value = os::readShellVar(in, line);
        if (!value) continue;
        const char* key = line.str();
        // Leaves the loop without an exception, so entries collected so far are dropped and the
        // connection is direct, wherever in the file this setting stands.
        if (strcmp(key, "PROXY_ENABLED") == 0 && strcasecmp(value, "no") == 0) break;
        int entry = -1;
        if (strcasecmp(key, "HTTP_PROXY") == 0) entry = ProtocolProxySettings::HttpProxy;
        if (strcasecmp(key, "HTTPS_PROXY") == 0) entry = ProtocolProxySettings::HttpsProxy;
        if (strcasecmp(key, "SOCKS_PROXY") == 0 || strcasecmp(key, "SOCKS_SERVER") == 0)
          entry = ProtocolProxySettings::SocksProxy;
        if (strcasecmp(key, "SOCKS_VERSION") == 0) entry = ProtocolProxySettings::SocksVersion;
        // A later assignment replaces an earlier one, and SOCKS_PROXY and SOCKS_SERVER share one
        // entry.
        if (entry >= 0) found[entry] = plat::String(value);
      }
    } catch (rdr::EndOfStream&) {
      vlog.debug("Using proxy settings from %s", systemFile());
      ProtocolProxySettings file(targetHost, targetPort, found);
      // Exceptions thrown from here go to the caller, because the handler below covers the try
      // block and not this one.
      if (io::IoConnector* c = file.createProtocolConnector(prompt, user, password)) return c;
    } catch (plat::Exception&) {
    }
    return directConnector();
  }

}
