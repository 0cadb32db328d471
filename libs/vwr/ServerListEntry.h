#ifndef LIBS_VWR_SERVERLISTENTRY_H
#define LIBS_VWR_SERVERLISTENTRY_H

#include "lib1/plat/String.h"

#include <memory>
#include <string>
#include <vector>

namespace vwr {

  // One row of the new-connection window's list, contributed by a module.
  // Rows are shared between the list's groups, its rows and the window.
  class ServerListEntry {
  public:
    explicit ServerListEntry(const char* label) : label(label ? label : "") {}
    virtual ~ServerListEntry() {}

    // What Connect uses when the entry is chosen.
    virtual const char* serverName() { return label.get(); }
    // What the server box shows and typed text is compared with.
    virtual const char* displayName() { return label.get(); }
    virtual const char* iconName() { return nullptr; }
    virtual const char* tooltip() { return nullptr; }
    virtual bool isHeader() { return false; }
    // searchText is lower-case; the default is a prefix of the display name.
    virtual bool matches(const char* searchText);

    plat::String label;
  };

  // A section title among the rows.
  class ServerListHeader : public ServerListEntry {
  public:
    explicit ServerListHeader(const char* text) : ServerListEntry(text) {}
    bool isHeader() override { return true; }
  };

  typedef std::shared_ptr<ServerListEntry> ServerListEntryPtr;
  typedef std::vector<ServerListEntryPtr> ServerListEntries;

  // The display name lower-cased (ASCII letters only).
  std::string lowerDisplayName(ServerListEntry& entry);

}

#endif
