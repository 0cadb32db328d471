#ifndef LIBS_ZEROCONF_CMODULEZEROCONF_H
#define LIBS_ZEROCONF_CMODULEZEROCONF_H

#include "lib1/plat/String.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/ServerListEntry.h"
#include "libs/zeroconf/DnsService.h"

#include <map>
#include <memory>
#include <string>

namespace zeroconf {

  class CFeatureZeroconf : public vwr::CFeature {
  public:
    explicit CFeatureZeroconf(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
  };

  // A list entry for an mDNS endpoint text.
  class ZeroconfEntry : public vwr::ServerListEntry {
  public:
    enum Kind { RecentHost = 0, Typed = 1, Browsed = 2 };
    ZeroconfEntry(const char* serviceName, const char* endpoint, bool offline, Kind kind);

    const char* serverName() override { return endpoint.get(); }
    const char* displayName() override;
    const char* iconName() override;
    const char* tooltip() override;
    // The display text equals the search text, or contains it when the
    // search text is longer than 2 characters.
    bool matches(const char* searchText) override;

    plat::String endpoint;
    bool offline;
    Kind kind;
  };

  // Browses for servers while the new-connection list is shown (only with
  // _EnableZeroconf) and offers them among its search results; connects to
  // mDNS endpoint texts whenever the service library is there.
  class CModuleZeroconf : public vwr::CModule, public DnsServiceBrowser::Callback {
  public:
    explicit CModuleZeroconf(vwr::CSession* session);
    ~CModuleZeroconf() override;

    vwr::ServerListEntry* serverListEntry(const char* name, bool typed) override;
    void serverListShown(bool shown) override;
    io::IoConnector* createConnector() override;

    void serviceChanged(DnsServiceBrowser* browser, bool added, const char* name,
                        const char* type, const char* domain, int interface,
                        int protocol) override;
    void browseFailed(DnsServiceBrowser* browser, const plat::Exception& e) override;

    struct Service {
      std::string name;
      int interface;
      int protocol;
    };
    std::unique_ptr<DnsServiceBrowser> browser;
    // By endpoint text.
    std::map<std::string, Service> known;
    // The module's search-only group of the window, else its own list.
    vwr::ServerListEntries* listed;

  private:
    vwr::ServerListEntries ownEntries;
  };

}

#endif
