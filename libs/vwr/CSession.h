#ifndef LIBS_VWR_CSESSION_H
#define LIBS_VWR_CSESSION_H

#include "lib1/io/Io.h"
#include "lib1/io/IoAcceptor.h"
#include "lib1/io/IoConnector.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/Rect.h"
#include "lib2/rfb/Region.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/CConnCallback.h"
#include "libs/rfb/CursorOverlay.h"
#include "libs/rfb/InputFilter.h"
#include "libs/rfbsec/CAuthFactoryMgr.h"
#include "libs/rfbsec/CCipherFactoryMgr.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CloseAlert.h"
#include "libs/vwr/CtrlComms.h"
#include "libs/vwr/DebugOverlay.h"
#include "libs/vwr/F8Menu.h"
#include "libs/vwr/NewConnDlg.h"
#include "libs/vwr/PointerFilter.h"
#include "libs/vwr/Reconnector.h"
#include "libs/vwr/Toolbar.h"

#include <memory>
#include <optional>
#include <vector>

class TXWindow;

namespace rfb { class AutoSelector; }

namespace vwr {

  class CConn;
  class CDesktop;
  class CModule;
  class CSessionCallback;

  // A factory manager that can also say whether an id has a factory.
  template <class Mgr> class FactoryRegistry : public Mgr {
  public:
    bool isRegistered(int id) const { return this->factories.count(id) != 0; }
  };

  // One viewing session: one server, one window, one option set, at most
  // one RFB connection at a time and the modules of the enabled features.
  // Everything runs on the loop's thread.
  class CSession : public rfb::InputFilter,
                   public rfb::CConnCallback,
                   public io::IoAcceptor,
                   public io::IoConnected,
                   public rfb::RenderingHandler,
                   public plat::Timer::Callback,
                   public CloseAlert::Callback {
  public:
    // options: the set copied into the session's own, or null.
    CSession(CSessionCallback* callback, CDesktop* desktop, const CConnOptions* options);
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // io: a socket a server opened to us, or null to connect to the server
    // name (or to show the new-connection window when there is none).
    void start(io::Io* io, bool showWindow);
    void connect();
    void connectWith(io::IoConnector* newConnector);
    // The connector goes from a zero-delay timer: this may run inside one
    // of its callbacks.
    void deleteConnector();
    void applyOptions();
    void setFullScreen(bool on);
    void addModule(CModule* module, bool add);
    TXWindow* getDialogParent();
    bool isConnected() const;
    const char* getConnectionType(bool translated);
    // The connection's automatic format and encoding selector, or null.
    rfb::AutoSelector* getAutoSelector();
    bool isNameClaimed(const char* name);

    // Closing: every module's mayClose, newest first; reset forgets which
    // modules held an earlier round.
    void close(bool reset);
    // The connection has closed and its socket is gone.
    void connectionClosed();

    // The input chain: the session, its filters, then the connection.
    void appendInputFilter(rfb::InputFilter* filter);
    void removeInputFilter(rfb::InputFilter* filter);

    // io::IoAcceptor, io::IoConnected
    void ioConnected(io::Io* io) override;
    void connected(io::IoConnector* connector, io::Io* io) override;
    void connectFailed(io::IoConnector* connector, const plat::Exception& e) override;

    // rfb::ConnCallback
    void versionChosen(rfb::Connection*) override;
    void authSuccess(rfb::Connection*) override;
    void sync(rfb::Connection*, uint32_t id, bool reply) override;
    void serverCutText(rfb::Connection*, int length, const char* text) override;
    rfb::ConnClose makeConnClose(const plat::Exception& e) override;

    // rfb::CConnCallback
    bool getShared(rfb::Connection*) override;
    void serverInit(rfb::Connection*) override;
    // Only noted: the size takes effect with applyDesktopSize, so that one
    // another change supersedes costs nothing more.
    void setDesktopSize(rfb::Connection*, const rfb::Point& size) override;
    void setPixelFormat(rfb::Connection*, const rfb::PixelFormat& pf) override;
    void framebufferUpdateStart(rfb::Connection*) override;
    void framebufferUpdateEnd(rfb::Connection*) override;
    rfb::RenderingHandler* getRenderingHandler(rfb::Connection*, const rfb::Rect&) override;
    rfb::CSecTypeFactory* getSecTypeFactory(rfb::Connection*) override;
    rfb::CCipherFactory* getCipherFactory(rfb::Connection*) override;
    rfb::CAuthFactory* getAuthFactory(rfb::Connection*) override;
    void getSecTypes(rfb::Connection*, rfb::IdList& types, bool& clientOrder) override;
    // flags bit 0: the client's order decides.
    void getCipherSuites(rfb::Connection*, rfb::IdList& suites, uint8_t& flags) override;
    void getAuthMethods(rfb::Connection*, std::vector<uint32_t>& methods) override;

    bool timerExpired(plat::Timer* timer) override;
    void alertDone() override;

    // Rendering: decoders draw into the buffer the window hands over; what
    // they change is drawn once per update, or after damageDelayMs.
    // The window and buffers take the size the server gave last, if it
    // has not been applied yet: before anything draws, once a new pixel
    // format is taken, and when a batch of messages ends.
    void applyDesktopSize();
    bool sizePending() const { return newDesktopSize.has_value(); }
    void setRenderBuffer(rfb::FullFramePixelBuffer* pb);
    void checkRenderBuffer();
    void flushDamage();
    void updateCursor(bool dotAllowed);
    // Forgets the server's shape; the local pointer shows as a dot.
    void dropCursorShape();
    void rectDamaged(const rfb::Rect& r) override;
    void setDesktopName(rfb::Connection*, const char* name) override;
    void bell(rfb::Connection*) override;
    void beginRect(rfb::Connection*, const rfb::Rect& r, int encoding) override;
    void endRect(rfb::Connection*, const rfb::Rect& r, int encoding) override;
    void copyRect(rfb::Connection*, const rfb::Rect& r, const rfb::Point& offset) override;
    void setColourMapEntries(rfb::Connection*, int first, int count) override;
    void setCursor(rfb::Connection*, const std::shared_ptr<rfb::Cursor>& shape) override;
    rfb::ManagedColourMap* getColourMap(rfb::Connection*) override;

    // From the window.
    void focusChanged(bool in);
    void adjustWindowSize(rfb::Point& wanted, const rfb::Point& available);
    void layoutChanged();
    // The session's own step of the input chain: the software cursor
    // follows the pointer.
    void pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) override;

    enum { damageDelayMs = 10 };

    // The preference lists for a flag set and Encryption position.
    void secTypes(const io::Io::Flags& flags, rfb::IdList& types, bool& clientOrder);
    void cipherSuites(const io::Io::Flags& flags, rfb::IdList& suites, bool& clientOrder);

    // Members are destroyed in the reverse order of this list: the
    // overlays first, the factory managers that modules filled last.
    CSessionCallback* callback;
    CDesktop* desktop;
    FactoryRegistry<rfbsec::CSecTypeFactoryMgr> secTypeFactories;
    FactoryRegistry<rfbsec::CCipherFactoryMgr> cipherFactories;
    FactoryRegistry<rfbsec::CAuthFactoryMgr> authFactories;
    std::vector<CModule*> modules;
    std::vector<CModule*> deferredClose;

    NewConnDlg defaultNewConnDlg;
    Toolbar defaultToolbar;
    F8Menu defaultF8Menu;
    Reconnector defaultReconnector;
    CloseAlert defaultCloseAlert;
    NewConnDlg* newConnDlg;
    F8Menu* f8Menu;
    Toolbar* toolbar;
    Reconnector* reconnector;
    CloseAlert* closeAlert;

    CConnOptions options;
    rfb::ManagedColourMap colourMap;
    std::unique_ptr<io::IoConnector> connector;
    std::unique_ptr<CConn> conn;
    int lastEncoding;
    // The size the window and the render buffer have.
    rfb::Point desktopSize;
    // Pointer and key events another process sends enter the input chain
    // at the session, so they pass the same filters as the window's.
    CtrlComms ctrlComms;
    PointerFilter pointerFilter;
    rfb::InputFilter* filterTail;
    // The server's cursor shape, kept across connections.
    std::shared_ptr<rfb::Cursor> cursor;
    rfb::CursorOverlay cursorOverlay;
    DebugOverlay debugOverlay;
    // Pixels changed and not drawn yet, in desktop coordinates.
    rfb::Region damage;
    plat::String titleFormat;
    plat::String title;
    plat::Timer closeRequestTimer;
    plat::Timer sessionEndedTimer;
    plat::Timer clipboardGraceTimer;
    plat::Timer damageTimer;
    bool connectedOnce;
    bool incoming;
    bool reconnectAllowed;
    bool hasFocus;

  private:
    int effectiveMode(const io::Io::Flags& flags) const;
    // Objects whose own callback may still be running when they go.
    plat::Timer reapTimer;
    std::vector<std::unique_ptr<CConn>> retiredConns;
    std::vector<std::unique_ptr<io::IoConnector>> retiredConnectors;
    rfb::ManagedPixelBuffer framebuffer;
    std::vector<rfb::InputFilter*> filters;
    std::optional<rfb::Point> newDesktopSize;
  };

}

#endif
