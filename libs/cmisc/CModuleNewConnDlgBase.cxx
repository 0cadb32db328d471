/*
 * Drives the list and buttons of the new-connection window through display hooks. Typed text goes
 * to serverTextChanged, which works out the search text, the matching entries and chosenName; a
 * chosen row sets chosenName and the box directly. Either way connect takes the server from
 * chosenName, not from the box. refreshList rebuilds the rows from the groups, for browsing when
 * the search text is empty and for searching otherwise. The constructor pushes group 0 first,
 * because the list code uses groups.front() without a check.
 */
#include "libs/cmisc/CModuleNewConnDlgBase.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/qnutil/ConfigStoreFile.h"
#include "libs/cmisc/CModuleMru.h"
#include "libs/cmisc/Messages.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

  plat::LogWriter vlog("CModuleNewConnDlg");
  cmisc::MessageCatalogue catalogue;

  std::string trimmed(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && isspace(static_cast<unsigned char>(text[start]))) start++;
    while (end > start && isspace(static_cast<unsigned char>(text[end - 1]))) end--;
    return text.substr(start, end - start);
  }

  // Byte order with none before any text.
  int compareNames(const char* a, const char* b) {
    // Null against "a" gives 0 - 1 = -1 and two nulls give 0, so strcmp is not handed a null.
    if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
    return strcmp(a, b);
  }

  struct ByServerName {
    bool operator()(const char* a, const char* b) const { return compareNames(a, b) < 0; }
  };

}

namespace cmisc {

  CModuleNewConnDlgBase::CModuleNewConnDlgBase(vwr::CSession* session, CModuleMru* mru)
    : vwr::CModule(session), mru(mru) {
    useNewConnDlg(this);
    pushEntryGroup(false);
  }

  CModuleNewConnDlgBase::~CModuleNewConnDlgBase() {}

  // The list

  vwr::ServerListEntries* CModuleNewConnDlgBase::pushEntryGroup(bool searchOnly) {
    // Groups are held by pointer, so the address returned here stays valid when later pushes make
    // the vector grow.
    groups.emplace_back(new Group{vwr::ServerListEntries(), searchOnly});
    return &groups.back()->entries;
  }

  vwr::ServerListEntries* CModuleNewConnDlgBase::getEntries() { return &groups.front()->entries; }

  void CModuleNewConnDlgBase::removeClaimedEntries(vwr::CModule* module) {
    vwr::ServerListEntries& recent = groups.front()->entries;
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [module](const vwr::ServerListEntryPtr& e) {
                                  return module->claimsName(e->serverName());
                                }),
                 recent.end());
    refreshList();
  }

  void CModuleNewConnDlgBase::refreshList() {
    rows.clear();
    if (!searchText.empty())
      buildSearchRows();
    else
      buildBrowseRows();
    setRows(rows);
    // A rebuild can move the chosen name to another row or drop it; findRow then gives -1 and
    // nothing is selected.
    if (!chosenName.isNull()) selectRow(findRow(chosenName.get()));
  }

  void CModuleNewConnDlgBase::buildBrowseRows() {
    const vwr::ServerListEntries& recent = groups.front()->entries;
    if (recentFirst) {
      recentStartRow = 0;
      rows.insert(rows.end(), recent.begin(), recent.end());
    }
    for (size_t i = 1; i < groups.size(); i++) {
      if (!groups[i]->searchOnly)
        rows.insert(rows.end(), groups[i]->entries.begin(), groups[i]->entries.end());
    }
    if (!recentFirst) {
      // If the other groups fill rows 0 to 6, this is 7; deleteRecentRow subtracts it to turn a
      // row into an index in group 0.
      recentStartRow = static_cast<int>(rows.size());
      rows.insert(rows.end(), recent.begin(), recent.end());
    }
  }

  void CModuleNewConnDlgBase::buildSearchRows() {
    rows.push_back(std::make_shared<vwr::ServerListHeader>(PLAT_TEXT("cmisc_ncd_search")));
    if (exactEntry) rows.push_back(exactEntry);

    // Keyed by server name, so a name found in several groups is shown once; emplace keeps the
    // first, which lets the earlier group win.
    std::map<const char*, vwr::ServerListEntryPtr, ByServerName> candidates;
    for (const std::unique_ptr<Group>& group : groups) {
      for (const vwr::ServerListEntryPtr& entry : group->entries) {
        // At this point rows holds just the heading and the exact entry, so the findRow test keeps
        // the exact entry from being listed twice.
        if (entry->isHeader() || findRow(entry->serverName()) >= 0) continue;
        if (!entry->matches(searchText.c_str())) continue;
        candidates.emplace(entry->serverName(), entry);
      }
    }
    std::vector<vwr::ServerListEntryPtr> found;
    for (auto& c : candidates) found.push_back(c.second);
    // The map's order served only to drop duplicates. Rows are shown by label without regard to
    // letter case, and equal labels are ordered by server name.
    std::sort(found.begin(), found.end(),
              [](const vwr::ServerListEntryPtr& a, const vwr::ServerListEntryPtr& b) {
                int byLabel = strcasecmp(a->label.get(), b->label.get());
                if (byLabel != 0) return byLabel < 0;
                return compareNames(a->serverName(), b->serverName()) < 0;
              });
    rows.insert(rows.end(), found.begin(), found.end());

    // The entry made from the typed text comes last, and only if no row already leads to the same
    // server name.
    if (typedEntry && findRow(typedEntry->serverName()) < 0) rows.push_back(typedEntry);
  }

  int CModuleNewConnDlgBase::findRow(const char* name) const {
    for (size_t i = 0; i < rows.size(); i++)
      if (compareNames(rows[i]->serverName(), name) == 0) return static_cast<int>(i);
    return -1;
  }

  vwr::ServerListEntryPtr CModuleNewConnDlgBase::entryFor(const char* name, bool typed) {
    // The loop runs over a copy, so a change to session->modules made inside serverListEntry
    // cannot invalidate it.
    std::vector<vwr::CModule*> modules = session->modules;
    for (vwr::CModule* m : modules) {
      // The first module to return an entry wins, and the shared pointer takes ownership of that
      // entry.
      if (vwr::ServerListEntry* entry = m->serverListEntry(name, typed))
        return vwr::ServerListEntryPtr(entry);
    }
    return nullptr;
  }

  // The window's events

  void CModuleNewConnDlgBase::serverTextChanged() {
    beforeSteps.reset();
    picked = false;
    selectRow(-1);
    std::string text = trimmed(getServerText());
    // Made before the text is lower-cased, so the modules see the name as the user typed it.
    typedEntry = entryFor(text.c_str(), true);
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    searchText = text;

    // A later group's match replaces an earlier one's. Headers never
    // become the exact entry.
    exactEntry = nullptr;
    for (const std::unique_ptr<Group>& group : groups) {
      for (const vwr::ServerListEntryPtr& entry : group->entries) {
        if (!entry->isHeader() && vwr::lowerDisplayName(*entry) == searchText) {
          exactEntry = entry;
          break;
        }
      }
    }
    if (!exactEntry) exactEntry = typedEntry;
    // When no module makes an entry, the search text itself becomes the name: " Host1 " gives
    // "host1".
    chosenName = plat::String(exactEntry ? exactEntry->serverName() : searchText.c_str());
    refreshList();
    if (!searchText.empty()) showPopup();
  }

  void CModuleNewConnDlgBase::rowChosen() {
    int row = selectedRow();
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
    picked = true;
    vwr::ServerListEntryPtr entry = rows[row];
    chosenName = plat::String(entry->serverName());
    setServerText(entry->displayName());
  }

  void CModuleNewConnDlgBase::dropDownOpened() {
    beforeSteps.reset();
    recentFirst = false;
    refreshList();
  }

  void CModuleNewConnDlgBase::stepping(bool listShown) {
    // Over a shown list the first snapshot is kept, so cancelSteps undoes the whole run of steps;
    // with the list closed, each step takes a new one.
    if (listShown && beforeSteps) return;
    beforeSteps = BeforeSteps{getServerText(), chosenName, picked};
  }

  void CModuleNewConnDlgBase::cancelSteps() {
    if (!beforeSteps) return;
    BeforeSteps before = std::move(*beforeSteps);
    // Cleared before the window's hooks are called, so a second cancel finds nothing to put back.
    beforeSteps.reset();
    chosenName = std::move(before.chosenName);
    picked = before.picked;
    setServerText(before.text.c_str());
    selectRow(chosenName.isNull() ? -1 : findRow(chosenName.get()));
  }

  bool CModuleNewConnDlgBase::deleteRecentRow() {
    if (!picked || !searchText.empty()) return false;
    int row = selectedRow();
    vwr::ServerListEntries& recent = groups.front()->entries;
    // The heading sits at recentStartRow itself, hence the <=. With a start of 7 and 4 entries in
    // group 0, rows 8 to 10 can be deleted; for other rows the key counts as handled but removes
    // nothing.
    if (row <= recentStartRow || row >= recentStartRow + static_cast<int>(recent.size()))
      return true;
    vwr::ServerListEntryPtr entry = recent[row - recentStartRow];
    // By name, not by position: the file may have changed since it was
    // loaded, and names without an entry leave gaps.
    try {
      const char* name = entry->serverName();
      mru->removeName(name ? name : "");
      // Skipped when removeName throws, so a host that could not be removed from the file stays in
      // the list.
      recent.erase(recent.begin() + (row - recentStartRow));
    } catch (const plat::Exception& e) {
      vlog.error("%s", e.str());
    }
    refreshList();
    return true;
  }

  void CModuleNewConnDlgBase::loadRecentHosts() {
    if (recentLoaded) return;
    // Set before the file is read, so a failed read is not tried again.
    recentLoaded = true;
    plat::StringList names;
    try {
      names = mru->readList();
    } catch (const plat::Exception& e) {
      // An unreadable list is an empty one; the window still opens.
      vlog.error("%s", e.str());
    }
    vwr::ServerListEntries& recent = groups.front()->entries;
    if (!names.empty()) {
      recent.push_back(std::make_shared<vwr::ServerListHeader>(PLAT_TEXT("cmisc_ncd_recent")));
      for (const plat::String& name : names) {
        // A name that no module turns into an entry is left out, so positions here can differ from
        // those in the file.
        if (vwr::ServerListEntryPtr entry = entryFor(name.get(), false)) recent.push_back(entry);
      }
    }
    refreshList();
    if (!names.empty()) {
      // While browsing with recent hosts first, row 0 is their heading and row 1 the newest host
      // that got an entry.
      selectRow(1);
      rowChosen();
    }
    if (session->options.host.get()) setServerText(session->options.host.get());
  }

  void CModuleNewConnDlgBase::connect() {
    // A null name changes nothing, whereas an empty one still clears the host option below before
    // the method returns.
    if (chosenName.isNull()) return;
    std::string name = trimmed(chosenName.get());
    const char* current = session->options.host.get();
    if (!current || name != current) session->options.host = plat::String(name.c_str());
    if (name.empty()) return;
    session->options.encryption.setInt(getEncryptionIndex(), plat::PreferencePriority);
    if (qnutil::ConfigStoreFile* store = qnutil::ConfigStoreFile::instance) {
      try {
        // Failing to store the encryption choice is logged and does not hold up the connection,
        // which uses the value set above.
        store->saveParameter(&session->options.encryption);
      } catch (const plat::Exception& e) {
        vlog.error("%s", e.str());
      }
    }
    session->connect();
  }

  void CModuleNewConnDlgBase::stop() {
    setConnecting(false);
    // Without a connection there is nothing to close, but the window has still left its connecting
    // state.
    if (session->conn) session->conn->close(rfb::ConnClose("Cancelled", "Cancelled", 0, "Cancelled"));
  }

  void CModuleNewConnDlgBase::initDone() { setShown(false); }

  void CModuleNewConnDlgBase::connectionChanged(vwr::CConn*, bool created) {
    if (created) loadRecentHosts();
  }

  // The feature

  void CFeatureNewConnDlgBase::createModule(vwr::CSession* session) {
    // Made before the dialog module, which is given this pointer and uses it to read and remove
    // names.
    CModuleMru* mru = new CModuleMru(session);
    addModule(mru, true);
    addModule(createDlgModule(session, mru), true);
  }

}
