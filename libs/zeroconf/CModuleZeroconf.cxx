/*
 * Lists browsed services for the new-connection window and turns an endpoint text into a
 * connector. serverListShown starts and ends the browse, whose serviceChanged calls fill the known
 * map and the list. serverListEntry reads that map to tell online from offline, and
 * createConnector reads it for the interface and protocol. The enabling parameter governs listing
 * and browsing, while connecting works without it.
 */
#include "libs/zeroconf/CModuleZeroconf.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/NewConnDlg.h"
#include "libs/zeroconf/Messages.h"
#include "libs/zeroconf/ZeroconfCommon.h"
#include "libs/zeroconf/ZeroconfResolver.h"

#include <algorithm>
#include <cstring>

namespace {

  plat::LogWriter vlog("CModuleZeroconf");
  zeroconf::MessageCatalogue catalogue;

  plat::BoolParameter enableZeroconf("_EnableZeroconf", "", false);
  plat::StringParameter browseDomain(
      "_ZeroconfBrowseDomain", "Domain to use to browse for servers advertized using Bonjour or Avahi",
      "", true);

  // Gives null for entries of another class and for other endpoints. The comparison is by exact
  // text, so two spellings of the same service do not match.
  zeroconf::ZeroconfEntry* asEntry(const vwr::ServerListEntryPtr& entry, const char* endpoint) {
    auto* z = dynamic_cast<zeroconf::ZeroconfEntry*>(entry.get());
    return z && strcmp(z->endpoint.get(), endpoint) == 0 ? z : nullptr;
  }

}

namespace zeroconf {

  CFeatureZeroconf::CFeatureZeroconf(vwr::CFeatureMgr* manager)
    : vwr::CFeature("Zeroconf", manager) {}

  void CFeatureZeroconf::createModule(vwr::CSession* session) {
    addModule(new CModuleZeroconf(session), true);
  }

  // Entries

  ZeroconfEntry::ZeroconfEntry(const char* serviceName, const char* endpoint, bool offline,
                               Kind kind)
    : vwr::ServerListEntry(serviceName), endpoint(endpoint ? endpoint : ""), offline(offline),
      kind(kind) {}

  // A typed entry shows the whole endpoint text, so that it agrees with what was entered; the
  // other kinds show the shorter label.
  const char* ZeroconfEntry::displayName() {
    return kind == Typed ? endpoint.get() : label.get();
  }

  const char* ZeroconfEntry::iconName() { return offline ? "tcpConnect" : "tcpConnectOnline"; }

  const char* ZeroconfEntry::tooltip() {
    return PLAT_TEXT(offline ? "zeroconf_cmodule_tip_offline" : "zeroconf_cmodule_tip_online");
  }

  // The search text is compared as given, with no case change here. With "pc" only an entry shown
  // as exactly "pc" matches, while "off" also finds "office".
  bool ZeroconfEntry::matches(const char* searchText) {
    std::string shown = vwr::lowerDisplayName(*this);
    const char* search = searchText ? searchText : "";
    if (shown == search) return true;
    return strlen(search) > 2 && shown.find(search) != std::string::npos;
  }

  // The module

  CModuleZeroconf::CModuleZeroconf(vwr::CSession* session) : vwr::CModule(session) {
    // A window without a group to give yields null; the module's own list then takes its place, so
    // listed is never null and serviceChanged needs no check.
    listed = session->newConnDlg->pushEntryGroup(true);
    if (!listed) listed = &ownEntries;
  }

  CModuleZeroconf::~CModuleZeroconf() {}

  vwr::ServerListEntry* CModuleZeroconf::serverListEntry(const char* name, bool typed) {
    if (!enableZeroconf || !isEndpoint(name)) return nullptr;
    plat::String service, type, domain;
    // isEndpoint looks only at the prefix and for a ']', so a text that passed can still fail to
    // parse. Such a name is treated like one of another kind.
    try {
      parseEndpoint(name, service, type, domain);
    } catch (const plat::Exception&) {
      return nullptr;
    }
    // Online means present in the map, so while no browse runs each new entry starts as offline.
    bool offline = known.find(name) == known.end();
    return new ZeroconfEntry(service.get(), name, offline,
                             typed ? ZeroconfEntry::Typed : ZeroconfEntry::RecentHost);
  }

  void CModuleZeroconf::serverListShown(bool shown) {
    // The browser pointer doubles as the shown state, which makes a repeated call with the same
    // value do nothing. When no browser could be made it stays null, and the next showing tries
    // again.
    if (!enableZeroconf || shown == static_cast<bool>(browser)) return;
    if (!shown) {
      browser.reset();
      // What the ended browse found can no longer be kept up to date, so later lookups must not
      // rely on it.
      known.clear();
      return;
    }
    DnsServiceProvider* provider = DnsServiceProvider::current;
    // createBrowser throws when the library is missing; the check keeps showing the list from
    // failing for that reason.
    if (!provider || !provider->isLoaded()) return;
    const char* domain = browseDomain.getValueText();
    // An empty parameter is passed as null and not as an empty domain name.
    browser.reset(provider->createBrowser(this, rfbServiceType, domain && *domain ? domain : nullptr,
                                          0, -1));
  }

  io::IoConnector* CModuleZeroconf::createConnector() {
    const char* host = session->options.host.get();
    if (!isEndpoint(host)) return nullptr;
    plat::String service, type, domain;
    // Unlike in serverListEntry, a parse error is passed on to the caller, since the user asked
    // for this very host.
    parseEndpoint(host, service, type, domain);
    // Starts with any interface and any protocol, and narrows to where the browse saw the service.
    // A host text missing from the map still connects with the wide values.
    int interface = 0;
    int protocol = -1;
    auto it = known.find(host);
    if (it != known.end()) {
      interface = it->second.interface;
      protocol = it->second.protocol;
    }
    return new DnsServiceAddrConnector(service.get(), type.get(), domain.get(), interface,
                                       protocol);
  }

  void CModuleZeroconf::serviceChanged(DnsServiceBrowser*, bool added, const char* name,
                                       const char* type, const char* domain, int interface,
                                       int protocol) {
    vlog.debug("%c  %-50s %s %s", added ? '+' : '-', name, type, domain);
    plat::String endpoint = formatEndpoint(name, type, domain);
    vwr::NewConnDlg* dlg = session->newConnDlg;
    // Entries of this list stay in place when a service goes away; only their offline mark follows
    // it.
    if (vwr::ServerListEntries* recent = dlg->getEntries()) {
      for (const vwr::ServerListEntryPtr& entry : *recent)
        if (ZeroconfEntry* z = asEntry(entry, endpoint.get())) z->offline = !added;
    }
    if (added) {
      // emplace leaves an existing key alone: a service reported on interface 2 and then on 3
      // keeps 2.
      known.emplace(endpoint.get(), Service{name, interface, protocol});
      listed->push_back(std::make_shared<ZeroconfEntry>(name, endpoint.get(), false,
                                                        ZeroconfEntry::Browsed));
    } else {
      known.erase(endpoint.get());
      listed->erase(std::remove_if(listed->begin(), listed->end(),
                                   [&](const vwr::ServerListEntryPtr& entry) {
                                     return asEntry(entry, endpoint.get()) != nullptr;
                                   }),
                    listed->end());
    }
    dlg->refreshList();
  }

  // The browser object stays set, so no new browse starts until the list has been hidden and shown
  // again.
  void CModuleZeroconf::browseFailed(DnsServiceBrowser*, const plat::Exception& e) {
    vlog.error("Service browsing failed: %s", e.str());
  }

}
