#ifndef LIBS_VWR_NEWCONNDLG_H
#define LIBS_VWR_NEWCONNDLG_H

class TXWindow;

namespace vwr {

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
    virtual void removeClaimedEntries() {}
    virtual void refreshList() {}
    virtual TXWindow* getWindow() { return nullptr; }
  };

}

#endif
