#ifndef LIBS_VWR_CMODULE_H
#define LIBS_VWR_CMODULE_H

#include "lib2/rfb/Rect.h"

#include <vector>

namespace io { class IoConnector; }
namespace plat { class Exception; }
namespace rfb {
  class ConnClose;
  class InputFilter;
}

namespace vwr {

  class CConn;
  class CConnOptions;
  class CSession;
  class CloseAlert;
  class F8Menu;
  class NewConnDlg;
  class Reconnector;
  class ServerListEntry;
  class Toolbar;

  // A feature's part in one session, called by the session at fixed points.
  // Owned by the session's module list.
  class CModule {
  public:
    explicit CModule(CSession* session) : session(session) {}
    // Undoes what the use* helpers installed, so that a module removed from
    // a running session leaves no dangling service or filter behind.
    virtual ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    virtual void connectionChanged(CConn*, bool /*created*/) {}
    virtual void optionsChanged(CConnOptions*) {}
    virtual bool mayClose() { return true; }
    virtual void connectionStarting() {}
    virtual void versionChosen() {}
    virtual void authSuccess() {}
    virtual void initDone() {}
    // True when the module replaced out with a text for the user.
    virtual bool translateError(const plat::Exception&, rfb::ConnClose& /*out*/) { return false; }
    virtual void pixelFormatChanged() {}
    virtual void adjustWindowSize(rfb::Point& /*wanted*/, const rfb::Point& /*available*/) {}
    virtual void layoutChanged() {}
    virtual bool focusIn() { return false; }
    virtual bool keyLatched() { return false; }
    virtual void spareHook() {}
    // A new entry for a server name, which the list then owns, or null;
    // typed is true for text typed into the server box.
    virtual ServerListEntry* serverListEntry(const char* /*name*/, bool /*typed*/) { return nullptr; }
    virtual void serverListShown(bool) {}
    // A new connector the session then owns, or null.
    virtual io::IoConnector* createConnector() { return nullptr; }
    virtual bool claimsName(const char*) { return false; }

    CSession* session;

  protected:
    // Point the session's service at the module's own object.
    void useNewConnDlg(NewConnDlg* s);
    void useF8Menu(F8Menu* s);
    void useToolbar(Toolbar* s);
    void useReconnector(Reconnector* s);
    void useCloseAlert(CloseAlert* s);
    // Appends the filter (not owned) to the session's input chain.
    void addInputFilter(rfb::InputFilter* filter);

  private:
    NewConnDlg* newConnDlg = nullptr;
    F8Menu* f8Menu = nullptr;
    Toolbar* toolbar = nullptr;
    Reconnector* reconnector = nullptr;
    CloseAlert* closeAlert = nullptr;
    std::vector<rfb::InputFilter*> filters;
  };

}

#endif
