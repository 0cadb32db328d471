#ifndef LIBS_VWR_NEWCONNDLG_H
#define LIBS_VWR_NEWCONNDLG_H

#include "libs/vwr/ServerListEntry.h"

class TXWindow;

namespace vwr {

  class CModule;

  // The new-connection window as the session sees it; the session's own
  // object does nothing until a module supplies the window.
  class NewConnDlg {
  public:
    virtual ~NewConnDlg() {}
    virtual bool isShown() { return false; }
    virtual void setShown(bool) {}
    virtual void setConnecting(bool) {}
    // Null: the window's own "connecting" text.
    virtual void setStatusText(const char*) {}
    virtual TXWindow* getWindow() { return nullptr; }

    // The list: group 0 holds the recent hosts; a module opens a group of
    // its own, keeps the entries there and refreshes after each change.
    // Search-only groups show only among search results. Without a window
    // there are no groups (null).
    virtual void removeClaimedEntries(CModule*) {}
    virtual ServerListEntries* pushEntryGroup(bool /*searchOnly*/) { return nullptr; }
    virtual ServerListEntries* getEntries() { return nullptr; }
    virtual void refreshList() {}
  };

}

#endif
