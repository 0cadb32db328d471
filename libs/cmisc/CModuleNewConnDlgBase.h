#ifndef LIBS_CMISC_CMODULENEWCONNDLGBASE_H
#define LIBS_CMISC_CMODULENEWCONNDLGBASE_H

#include "lib1/plat/String.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/NewConnDlg.h"
#include "libs/vwr/ServerListEntry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cmisc {

  class CModuleMru;

  // The logic of the new-connection window: the list's groups (group 0
  // holds the recent hosts), the search over every entry that the server
  // box's text starts, the server name Connect uses, and Connect, Stop and
  // the deletion of a recent host. The window derives from it and supplies
  // the display hooks; it knows no toolkit.
  class CModuleNewConnDlgBase : public vwr::CModule, public vwr::NewConnDlg {
  public:
    CModuleNewConnDlgBase(vwr::CSession* session, CModuleMru* mru);
    ~CModuleNewConnDlgBase() override;

    // The list as modules see it.
    void removeClaimedEntries(vwr::CModule* module) override;
    vwr::ServerListEntries* pushEntryGroup(bool searchOnly) override;
    vwr::ServerListEntries* getEntries() override;
    void refreshList() override;

    void initDone() override;
    // The recent hosts are loaded when the session first starts, shown or
    // not: the modules made after this one (zeroconf's) must exist to turn
    // their names into entries.
    void connectionChanged(vwr::CConn* conn, bool created) override;

    // What the window calls.
    void connect();
    void stop();
    // The user changed the server box's text.
    void serverTextChanged();
    // A row became selected.
    void rowChosen();
    void dropDownOpened();
    // Up or Down is about to choose a row over the list, shown or not:
    // the first such step since the list opened, or the box last changed,
    // remembers the box.
    void stepping(bool listShown);
    // Escape over the open list: puts back the box, the name Connect uses
    // and the row as the first of those steps found them.
    void cancelSteps();
    // The Delete key over the pop-up: true when handled.
    bool deleteRecentRow();
    // Once; later calls do nothing.
    void loadRecentHosts();
    // The first row whose server name equals name byte for byte, or -1.
    int findRow(const char* name) const;

    // Display hooks of the window.
    virtual void showPopup() = 0;
    // Sets the box without telling serverTextChanged.
    virtual void setServerText(const char* text) = 0;
    virtual std::string getServerText() = 0;
    virtual int getEncryptionIndex() = 0;
    virtual void setRows(const vwr::ServerListEntries& rows) = 0;
    // -1 selects nothing, and so does a header row.
    virtual void selectRow(int row) = 0;
    virtual int selectedRow() = 0;

    struct Group {
      vwr::ServerListEntries entries;
      bool searchOnly;
    };

    CModuleMru* mru;
    std::vector<std::unique_ptr<Group>> groups;
    vwr::ServerListEntries rows;
    vwr::ServerListEntryPtr typedEntry;
    vwr::ServerListEntryPtr exactEntry;
    // The box's text, trimmed and lower-cased.
    std::string searchText;
    // What Connect uses; null when nothing is chosen.
    plat::String chosenName;
    // Where group 0 begins among the browse rows.
    int recentStartRow = 0;
    // Cleared for good by the drop-down arrow: recent hosts then come last.
    bool recentFirst = true;
    // The box's text came from choosing a row.
    bool picked = false;
    bool recentLoaded = false;

  private:
    // What the box held before Up or Down chose rows.
    struct BeforeSteps {
      std::string text;
      plat::String chosenName;
      bool picked;
    };

    void buildBrowseRows();
    void buildSearchRows();
    // The first module's entry for name, or none.
    vwr::ServerListEntryPtr entryFor(const char* name, bool typed);

    std::optional<BeforeSteps> beforeSteps;
  };

  // Makes, for every session, the recent hosts and then the window module.
  class CFeatureNewConnDlgBase : public vwr::CFeature {
  public:
    using vwr::CFeature::CFeature;
    void createModule(vwr::CSession* session) override;
    virtual CModuleNewConnDlgBase* createDlgModule(vwr::CSession* session, CModuleMru* mru) = 0;
  };

}

#endif
