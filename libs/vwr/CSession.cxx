/*
 * Steers a viewer from connecting to closing, passing events between the connection, the window
 * and the feature modules. start makes the CConn and hooks it to the end of the input chain, a
 * connector or a given socket then reaches ioConnected, and serverInit opens the window. From
 * there the decoders report changed rectangles, which gather in damage until an update ends or a
 * timer fires, while a new desktop size waits in newDesktopSize until applyDesktopSize. Closing
 * runs through close, the connection and connectionClosed, with zero-delay timers putting off work
 * that must not run inside a callback. The window and the connection may both be absent, so most
 * steps test for them first.
 */
#include "libs/vwr/CSession.h"

#include "lib1/io/Io.h"
#include "lib1/loc/Localize.h"
#include "lib1/loc/Format.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/Cursor.h"
#include "lib2/rfb/CursorWithMask.h"
#include "libs/rfb/AutoSelector.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecTypes.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSessionCallback.h"
#include "libs/vwr/CtrlComms.h"
#include "libs/vwr/Messages.h"

#include <algorithm>
#include <initializer_list>

namespace vwr {

  static plat::LogWriter vlog("CSession");
  static MessageCatalogue catalogue;

  // Passed unchanged to clipboardGraceTimer when the window loses focus, so it is in milliseconds
  // like damageDelayMs; zero or less means the timer is not started.
  static plat::IntParameter serverClipboardGraceTime("ServerClipboardGraceTime",
    plat::TextKey("vwr_param_serverclipboard_gracetime"), 1000);

  // The default answer to a close request starts a fresh round, forgetting which modules held an
  // earlier one.
  void CSessionCallback::closeRequested(CSession* session) { session->close(true); }

  namespace {

    // Each fan-out takes the next module before calling, so a module may
    // leave the list while it is called.
    template <class F> void forEachModule(const std::vector<CModule*>& modules, F f) {
      // The copy keeps the loop valid when a call changes the list, and the search in the live
      // list skips a module that has left. A module added during the walk is not in the copy and
      // waits for the next fan-out.
      std::vector<CModule*> copy = modules;
      for (CModule* m : copy)
        if (std::find(modules.begin(), modules.end(), m) != modules.end()) f(m);
    }

    // A null list adds nothing, so a group without ids can be passed straight in.
    void appendIds(std::vector<int>& ids, const uint32_t* zeroTerminated) {
      for (; zeroTerminated && *zeroTerminated; zeroTerminated++)
        ids.push_back(static_cast<int>(*zeroTerminated));
    }

  }

  // The base class gets the address of framebuffer before that member is constructed, so it may
  // store the pointer but not use the buffer yet. The options start as a copy of the global
  // configuration and are replaced as a whole when a set is passed in.
  CSession::CSession(CSessionCallback* callback, CDesktop* desktop, const CConnOptions* from)
    : rfb::RenderingHandler(&framebuffer), callback(callback), desktop(desktop),
      newConnDlg(&defaultNewConnDlg), f8Menu(&defaultF8Menu), toolbar(&defaultToolbar),
      reconnector(&defaultReconnector), closeAlert(&defaultCloseAlert),
      options(plat::Configuration::global()), lastEncoding(0),
      desktopSize(1, 1), ctrlComms(this, desktopSize), filterTail(&pointerFilter),
      cursorOverlay(this), debugOverlay(this), titleFormat("%S"), title(""),
      closeRequestTimer(this), sessionEndedTimer(this), clipboardGraceTimer(this),
      damageTimer(this), connectedOnce(false), incoming(false), reconnectAllowed(true),
      hasFocus(false), reapTimer(this) {
    // The chain starts as session, then pointerFilter, with filterTail on pointerFilter; start
    // later hangs the connection behind the tail.
    next = &pointerFilter;
    if (from) options = *from;
    if (desktop) desktop->setSession(this);
  }

  // The connections go first, while the modules and the window still exist. The session owns the
  // modules still in its list and deletes them newest first.
  CSession::~CSession() {
    conn.reset();
    retiredConns.clear();
    while (!modules.empty()) {
      // The module leaves the list before it is deleted, so a fan-out set off by its destructor
      // cannot reach it.
      CModule* m = modules.back();
      modules.pop_back();
      delete m;
    }
    if (desktop) desktop->setSession(nullptr);
    damageTimer.stop();
    clipboardGraceTimer.stop();
    sessionEndedTimer.stop();
    closeRequestTimer.stop();
    reapTimer.stop();
    retiredConnectors.clear();
  }

  // Input chain

  void CSession::appendInputFilter(rfb::InputFilter* filter) {
    // Whatever followed the tail, the connection or null, moves behind the new filter. Adding A
    // and then B to pointerFilter -> conn gives pointerFilter -> A -> B -> conn. The filter is not
    // owned and must be removed before it is destroyed.
    rfb::InputHandler* end = filterTail->next;
    filterTail->next = filter;
    filter->next = end;
    filterTail = filter;
    filters.push_back(filter);
  }

  // Unlinks a filter by joining its predecessor to its successor; one that was never appended is
  // ignored.
  void CSession::removeInputFilter(rfb::InputFilter* filter) {
    auto it = std::find(filters.begin(), filters.end(), filter);
    if (it == filters.end()) return;
    rfb::InputFilter* before = it == filters.begin() ? &pointerFilter : *(it - 1);
    before->next = filter->next;
    // start and connectionClosed write the connection link through filterTail, so the tail must
    // step back when the last filter goes.
    if (filterTail == filter) filterTail = before;
    filter->next = nullptr;
    filters.erase(it);
  }

  // Starting and connecting

  void CSession::start(io::Io* io, bool showWindow) {
    if (conn) {
      // The chain must let go of the old connection before it is destroyed, or the next input
      // event would reach a dead object.
      filterTail->next = nullptr;
      conn.reset();
    }
    conn.reset(new CConn(this));
    if (io) {
      incoming = io->hasFlag("incoming");
      options.host = plat::String();
    }
    CConn* c = conn.get();
    // Modules learn of the new connection before the options are applied, so their optionsChanged
    // already finds it in place. Input reaches it only after both steps.
    forEachModule(modules, [c](CModule* m) { m->connectionChanged(c, true); });
    applyOptions();
    filterTail->next = conn.get();
    if (io) {
      // With a socket handed in, the host name has been cleared and there is no address to dial
      // again, so reconnecting is switched off.
      reconnectAllowed = false;
      ioConnected(io);
      return;
    }
    if (showWindow) {
      if (!options.host.get())
        forEachModule(modules, [](CModule* m) { m->serverListShown(true); });
      if (!newConnDlg->isShown()) newConnDlg->setShown(true);
    }
    // A known host is tried at once, even when the connection window has just been shown; without
    // one, nothing more happens here.
    if (options.host.get()) connect();
  }

  // Asks the modules in list order for a connector and uses the first one offered. Having none is
  // raised as an exception so that it takes the same path through the connection's handleException
  // as a connector that fails to start.
  void CSession::connect() {
    try {
      forEachModule(modules, [](CModule* m) { m->serverListShown(false); });
      newConnDlg->setConnecting(true);
      std::vector<CModule*> copy = modules;
      for (CModule* m : copy) {
        if (io::IoConnector* c = m->createConnector()) {
          connectWith(c);
          return;
        }
      }
      throw plat::Exception(LOC_TRANSLATE("vwr_unknown_connection_method"));
    } catch (plat::Exception& e) {
      if (conn) conn->handleException(e);
    }
  }

  // Takes ownership of the connector. Passing the one already held starts it again instead of
  // cancelling and retiring it.
  void CSession::connectWith(io::IoConnector* newConnector) {
    if (connector.get() != newConnector) {
      deleteConnector();
      connector.reset(newConnector);
    }
    connector->startConnect(this);
    const char* type = connector->connectionType(false);
    vlog.info("Connecting to %s (%s)", options.host.get() ? options.host.get() : "<external connector>",
              type ? type : "<unknown method>");
  }

  void CSession::deleteConnector() {
    if (!connector) return;
    connector->cancel();
    // The move leaves connector null, so getConnectionType answers null from here on although the
    // object lives until reapTimer fires.
    retiredConnectors.push_back(std::move(connector));
    reapTimer.start(0);
  }

  void CSession::connected(io::IoConnector*, io::Io* io) { ioConnected(io); }

  void CSession::connectFailed(io::IoConnector*, const plat::Exception& e) {
    vlog.error("connection error: %s", e.message);
    // The reason is built even without a connection, so the modules' translateError is called
    // either way.
    rfb::ConnClose reason = makeConnClose(e);
    if (conn) conn->close(reason);
  }

  // Both a connector's success and a socket handed to start arrive here. The connection gets the
  // socket first, then becomes its handler, and starts only after the modules have had
  // connectionStarting, their last chance to act before the protocol runs.
  void CSession::ioConnected(io::Io* io) {
    incoming = io->hasFlag("incoming");
    if (incoming)
      vlog.info("Beginning incoming RFB connection from %s", io->displayName());
    else
      vlog.info("Beginning RFB connection to %s", io->displayName());
    vlog.info("Encryption set to '%s'", options.encryption.getValueName());
    newConnDlg->setStatusText(nullptr);
    if (!conn) {
      // Nothing can use the socket without a connection object.
      io->shutdown(false, false);
      return;
    }
    try {
      conn->ioConnected(io);
      io->setHandler(conn.get(), true);
      conn->setMaxProtocolVersion(options.protocolVersion.getValueName());
      forEachModule(modules, [](CModule* m) { m->connectionStarting(); });
      conn->start();
    } catch (plat::Exception& e) {
      conn->handleException(e);
    }
  }

  // Options and queries

  void CSession::applyOptions() {
    CConnOptions* o = &options;
    forEachModule(modules, [o](CModule* m) { m->optionsChanged(o); });
    if (conn) conn->refreshOptions();
    if (!options.useLocalCursor) {
      // The server now draws its cursor into the picture.
      dropCursorShape();
    }
    if (desktop) desktop->optionsChanged();
  }

  void CSession::setFullScreen(bool on) {
    // An unchanged value returns early, which spares the modules and the window a round of
    // optionsChanged.
    if (static_cast<bool>(options.fullScreen) == on) return;
    options.fullScreen.setValue(on, plat::PreferencePriority);
    applyOptions();
  }

  void CSession::addModule(CModule* module, bool add) {
    if (add) {
      modules.push_back(module);
    } else {
      // Removal does not delete the module, and the destructor will no longer do so either. It
      // must also leave deferredClose, or a later module at the same address would be taken for
      // one that had already held the close.
      modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
      deferredClose.erase(std::remove(deferredClose.begin(), deferredClose.end(), module),
                          deferredClose.end());
    }
  }

  TXWindow* CSession::getDialogParent() {
    if (newConnDlg->isShown()) return newConnDlg->getWindow();
    return desktop ? desktop->getTopLevelWindow() : nullptr;
  }

  // Stays true after a connection that got as far as serverInit has closed, because
  // connectionClosed records it in connectedOnce.
  bool CSession::isConnected() const { return connectedOnce || (conn && conn->initialised); }

  const char* CSession::getConnectionType(bool translated) {
    return connector ? connector->connectionType(translated) : nullptr;
  }

  rfb::AutoSelector* CSession::getAutoSelector() {
    return conn ? conn->autoSelector.get() : nullptr;
  }

  bool CSession::isNameClaimed(const char* name) {
    std::vector<CModule*> copy = modules;
    for (CModule* m : copy)
      if (m->claimsName(name)) return true;
    return false;
  }

  // Protocol callbacks

  void CSession::versionChosen(rfb::Connection*) {
    if (conn) conn->autoSelector->versionChosen();
    forEachModule(modules, [](CModule* m) { m->versionChosen(); });
  }

  void CSession::authSuccess(rfb::Connection*) {
    forEachModule(modules, [](CModule* m) { m->authSuccess(); });
  }

  void CSession::serverCutText(rfb::Connection*, int length, const char* text) {
    // Clipboard contents may be private: only the size is logged.
    vlog.debug("server cut text: %d bytes", length);
    // Refused, it is still what the server holds: the desktop notes it.
    if (desktop) desktop->serverCutText(length, text);
  }

  void CSession::sync(rfb::Connection*, uint32_t id, bool reply) {
    if (conn) conn->autoSelector->handleSync(id, reply);
  }

  bool CSession::getShared(rfb::Connection*) { return options.shared; }

  void CSession::serverInit(rfb::Connection*) {
    if (!conn) return;
    conn->autoSelector->serverInit();
    // Set before the window is shown because checkRenderBuffer does nothing until then; a buffer
    // the window hands over while showing is therefore checked.
    conn->initialised = true;
    if (desktop) desktop->show();
    forEachModule(modules, [](CModule* m) { m->initDone(); });
    if (callback) callback->sessionConnected(this);
    vlog.info("requesting initial update");
    // Tested again because a module or the callback may have closed the connection during the
    // calls above.
    if (conn) conn->requestInitialUpdate();
  }

  void CSession::setDesktopSize(rfb::Connection*, const rfb::Point& size) {
    vlog.debug("setDesktopSize %dx%d", size.x, size.y);
    // A second size before the first is applied simply overwrites it: 800x600 followed by 1024x768
    // leads to one resize, to 1024x768.
    newDesktopSize = size;
    if (rfb::AutoSelector* selector = getAutoSelector()) selector->sizeChanged();
  }

  void CSession::applyDesktopSize() {
    if (!newDesktopSize) return;
    desktopSize = *newDesktopSize;
    // Cleared before the window is resized, so a nested call finds nothing pending and returns.
    newDesktopSize.reset();
    // The overlay puts its saved pixels back while the old buffer is still in place.
    cursorOverlay.hide();
    // Without a window that draws, the session's own buffer is the target.
    if (renderBuffer == &framebuffer) framebuffer.setSize(desktopSize);
    bool whole = !desktop || desktop->resize(desktopSize);
    checkRenderBuffer();
    // What the window did not keep comes from the server again: an
    // incremental request would bring only what changes.
    if (!whole && conn) conn->pictureLost();
  }

  void CSession::setPixelFormat(rfb::Connection* c, const rfb::PixelFormat& pf) {
    // Every format, big-endian ones included, takes these steps, so that
    // the render buffer never keeps a format the decoders no longer use.
    setCursor(c, nullptr);
    // A software cursor's saved pixels are in the old format: put them
    // back before the buffer changes and draw the cursor anew after.
    bool drawn = cursorOverlay.isDrawn();
    cursorOverlay.hide();
    damage.clear();
    if (renderBuffer == &framebuffer) framebuffer.setPF(pf);
    if (desktop) desktop->setPixelFormat(pf);
    // This check pairs the new format with the old desktopSize; if a size is pending,
    // applyDesktopSize checks again with the new one.
    checkRenderBuffer();
    // A size still pending (its update ended with it, in the same batch)
    // is applied only now: the connection already has the new format, so
    // buffers resized before taking it would fail every check.
    applyDesktopSize();
    if (drawn) cursorOverlay.show();
    forEachModule(modules, [](CModule* m) { m->pixelFormatChanged(); });
  }

  void CSession::framebufferUpdateStart(rfb::Connection*) {
    if (rfb::AutoSelector* selector = getAutoSelector()) selector->updateStart();
  }

  void CSession::framebufferUpdateEnd(rfb::Connection*) {
    if (!conn) return;
    conn->updateArrived = true;
    // Damage goes to the window before updateDone, so the window has the whole update when it is
    // told that it is complete. Without a window the connection is told directly.
    flushDamage();
    debugOverlay.endUpdate();
    if (desktop)
      desktop->updateDone();
    else
      conn->updateDone();
  }

  rfb::RenderingHandler* CSession::getRenderingHandler(rfb::Connection*, const rfb::Rect& r) {
    // A pending size must take effect before the first rectangle is decoded, since that rectangle
    // may lie outside the old buffer.
    applyDesktopSize();
    // Decoders must never draw over the cursor's saved pixels.
    if (cursorOverlay.isDrawn() && !r.intersect(cursorOverlay.getDrawnRect()).is_empty())
      cursorOverlay.hide();
    return this;
  }

  // Rendering, damage and the cursor

  void CSession::setRenderBuffer(rfb::FullFramePixelBuffer* pb) {
    renderBuffer = pb;
    checkRenderBuffer();
  }

  // Throws unless the render buffer covers the desktop and has the connection's pixel format. A
  // larger buffer passes: 1024x768 serves an 800x600 desktop, but not the other way round. Before
  // serverInit it returns without checking.
  void CSession::checkRenderBuffer() {
    if (!conn || !conn->initialised) return;
    if (!renderBuffer) throw plat::AssertionFail("renderPb", __FILE__, __LINE__);
    rfb::Rect desk(0, 0, desktopSize.x, desktopSize.y);
    if (!renderBuffer->getRect().encloses(desk)) {
      rfb::Rect r = renderBuffer->getRect();
      vlog.error("Bad pb rect %d,%d to %d,%d for desktop %dx%d", r.tl.x, r.tl.y, r.br.x, r.br.y,
                 desktopSize.x, desktopSize.y);
      throw plat::AssertionFail("renderPb->getRect().encloses(Rect(desktopSize))", __FILE__,
                                __LINE__);
    }
    if (!renderBuffer->getPf().equal(conn->pixelFormat()))
      throw plat::AssertionFail("renderPb->getPf().equal(cc->getPf())", __FILE__, __LINE__);
  }

  void CSession::rectDamaged(const rfb::Rect& r) {
    damage.setUnion(damage, rfb::Region(r));
    // A running timer is left alone, so the delay counts from the first change: rectangles at 0, 4
    // and 9 ms are drawn together at about 10 ms.
    if (!damageTimer.isRunning()) damageTimer.start(damageDelayMs);
  }

  void CSession::flushDamage() {
    // Clipped because the desktop may have shrunk since the damage was noted.
    damage.setIntersect(damage, rfb::Region(rfb::Rect(0, 0, desktopSize.x, desktopSize.y)));
    if (!damage.is_empty() && desktop) desktop->drawDamage(damage);
    damage.clear();
    damageTimer.stop();
  }

  void CSession::beginRect(rfb::Connection*, const rfb::Rect& r, int encoding) {
    if (rfb::AutoSelector* selector = getAutoSelector()) selector->beginRect(r, encoding);
  }

  void CSession::endRect(rfb::Connection*, const rfb::Rect& r, int encoding) {
    lastEncoding = encoding;
    if (rfb::AutoSelector* selector = getAutoSelector()) selector->endRect(r);
    // Brings back the overlay that getRenderingHandler may have hidden for this rectangle, unless
    // the window shows a pointer of its own.
    if (!desktop || !desktop->hasPointer()) cursorOverlay.show();
    debugOverlay.rectDone(r, encoding);
  }

  void CSession::copyRect(rfb::Connection*, const rfb::Rect& r, const rfb::Point& offset) {
    debugOverlay.showCopyRect(r, offset);
  }

  void CSession::setColourMapEntries(rfb::Connection*, int first, int count) {
    if (desktop) desktop->colourMapChanged(first, count);
  }

  rfb::ManagedColourMap* CSession::getColourMap(rfb::Connection*) { return &colourMap; }

  void CSession::setCursor(rfb::Connection*, const std::shared_ptr<rfb::Cursor>& shape) {
    // With the local cursor off the server draws its own into the picture, so a shape kept here
    // would show a second one.
    if (!options.useLocalCursor) return;
    cursor = shape;
    updateCursor(options.dotWhenNoCursor);
  }

  void CSession::dropCursorShape() {
    cursor.reset();
    // Passes true whatever dotWhenNoCursor says, unlike setCursor.
    updateCursor(true);
  }

  // Tries three ways in turn: the window takes the shape, the window shows a dot, or the overlay
  // draws the cursor into the picture. With no shape, no window and dotAllowed true, the dot is
  // cloned into cursor and the overlay draws it. That clone then counts as a shape until cursor is
  // next replaced or reset.
  void CSession::updateCursor(bool dotAllowed) {
    if (cursor && desktop && desktop->setCursor()) {
      cursorOverlay.setCursor(nullptr);
      return;
    }
    bool showDot = !cursor && dotAllowed;
    bool shown = desktop && desktop->showDotCursor(showDot);
    if (!shown && showDot) cursor.reset(rfb::dotCursor().clone());
    cursorOverlay.setCursor(cursor);
    if (cursor && !(desktop && desktop->hasPointer())) cursorOverlay.show();
  }

  void CSession::setDesktopName(rfb::Connection*, const char* name) {
    loc::FormatArg arg(name ? name : "");
    title = loc::formatText(titleFormat.get(), &arg);
    if (desktop) desktop->updateTitle();
  }

  void CSession::bell(rfb::Connection*) {
    if (options.acceptBell && desktop) desktop->bell();
  }

  // Window events

  void CSession::focusChanged(bool in) {
    hasFocus = in;
    if (in) {
      if (desktop) desktop->focusIn();
      std::vector<CModule*> copy = modules;
      for (CModule* m : copy)
        if (m->focusIn()) break;
    } else if (serverClipboardGraceTime > 0) {
      clipboardGraceTimer.start(serverClipboardGraceTime);
    }
  }

  void CSession::adjustWindowSize(rfb::Point& wanted, const rfb::Point& available) {
    // The same wanted is passed along by reference, so each module sees the size as the ones
    // before it left it.
    forEachModule(modules, [&](CModule* m) { m->adjustWindowSize(wanted, available); });
  }

  void CSession::layoutChanged() {
    if (desktop) desktop->layoutChanged();
    forEachModule(modules, [](CModule* m) { m->layoutChanged(); });
  }

  void CSession::pointerEvent(const rfb::Point& pos, int buttonMask, bool relative) {
    // A relative event carries movement, not a position the overlay could be drawn at.
    if (relative)
      cursorOverlay.hide();
    else
      cursorOverlay.moveTo(pos);
    forwardPointerEvent(pos, buttonMask, relative);
  }

  rfb::CSecTypeFactory* CSession::getSecTypeFactory(rfb::Connection*) { return &secTypeFactories; }
  rfb::CCipherFactory* CSession::getCipherFactory(rfb::Connection*) { return &cipherFactories; }
  rfb::CAuthFactory* CSession::getAuthFactory(rfb::Connection*) { return &authFactories; }

  // Security preferences

  int CSession::effectiveMode(const io::Io::Flags& flags) const {
    int mode = options.encryption;
    if (flags.count("requiresEncryption") && mode != encryptionAlwaysMaximum)
      mode = encryptionAlwaysOn;
    return mode;
  }

  void CSession::getSecTypes(rfb::Connection* c, rfb::IdList& types, bool& clientOrder) {
    static const io::Io::Flags none;
    secTypes(c ? c->ioFlags() : none, types, clientOrder);
  }

  void CSession::secTypes(const io::Io::Flags& flags, rfb::IdList& types, bool& clientOrder) {
    types.clear();
    // Taken from the option itself, not from effectiveMode: with encryptionServer the server's
    // order still decides, even when the transport forces encryption.
    clientOrder = options.encryption != encryptionServer;
    // Such a transport gets an empty list; its key is dealt with in cipherSuites, which then
    // offers only PSK suites.
    if (flags.count("requiresPsk")) return;
    int mode = effectiveMode(flags);

    // Pass 1 admits the preferred strength and pass 2 the fallback; the two always-on modes have
    // no fallback. For 128 bits, encryptionAlwaysMaximum refuses, encryptionAlwaysOn accepts in
    // pass 1 and encryptionPreferOff in pass 2.
    auto allowed = [mode](int bits, int pass) {
      switch (mode) {
      case encryptionAlwaysMaximum: return pass == 1 && bits == 256;
      case encryptionAlwaysOn: return pass == 1 && bits > 0;
      case encryptionPreferOff: return pass == 1 ? bits == 0 : bits > 0;
      default: return pass == 1 ? bits > 0 : bits == 0;
      }
    };
    // Given one type with 128 bits and then one with 0, the default mode adds them in that order,
    // encryptionPreferOff reverses them, and encryptionAlwaysOn adds only the first. Each call
    // sorts its own group only, so an earlier group stays ahead of a later one whatever the
    // strength.
    auto twoPasses = [&](const std::vector<int>& ids) {
      for (int pass = 1; pass <= 2; pass++)
        for (int id : ids)
          if (secTypeFactories.isRegistered(id) && !types.contains(static_cast<uint32_t>(id)) &&
              allowed(rfb::secTypeEncryptionBits(id), pass))
            types.add(static_cast<uint32_t>(id));
    };

    // A registered ticket type excludes the other types, even if the mode then admits neither
    // variant and the list stays empty. The S3 pair below works the same way.
    if (secTypeFactories.isRegistered(rfb::secTypeTicket)) {
      twoPasses({rfb::secTypeTicket, rfb::secTypeTicketne});
      return;
    }
    if (secTypeFactories.isRegistered(rfb::secTypeS3)) {
      twoPasses({rfb::secTypeS3, rfb::secTypeS3ne});
      return;
    }
    std::vector<int> sso;
    appendIds(sso, rfb::secTypeGroup("SSO"));
    appendIds(sso, rfb::secTypeGroup("SSOne"));
    sso.push_back(rfb::secTypeSSPI);
    sso.push_back(rfb::secTypeSSPIne);
    twoPasses(sso);
    std::vector<int> ra2;
    appendIds(ra2, rfb::secTypeGroup("RA2"));
    appendIds(ra2, rfb::secTypeGroup("RA2ne"));
    twoPasses(ra2);
    // The types below are added without a strength test, so the modes that insist on encryption
    // must stop here.
    if (mode == encryptionAlwaysMaximum || mode == encryptionAlwaysOn) return;
    for (int id : {rfb::secTypeZorAuth, rfb::secTypeNone, rfb::secTypeArd})
      if (secTypeFactories.isRegistered(id) && !types.contains(static_cast<uint32_t>(id)))
        types.add(static_cast<uint32_t>(id));
  }

  void CSession::getCipherSuites(rfb::Connection* c, rfb::IdList& suites, uint8_t& flags) {
    static const io::Io::Flags none;
    bool clientOrder = false;
    cipherSuites(c ? c->ioFlags() : none, suites, clientOrder);
    flags = clientOrder ? 1 : 0;
  }

  void CSession::cipherSuites(const io::Io::Flags& flags, rfb::IdList& suites, bool& clientOrder) {
    suites.clear();
    clientOrder = options.encryption != encryptionServer;
    std::vector<int> order;
    // Sets which key sizes are offered and in what order. Size is the outer loop, so it outranks
    // the library's preference, which only orders suites of equal size; encryptionAlwaysOn thus
    // lists 128-bit suites before 256-bit ones.
    switch (effectiveMode(flags)) {
    case encryptionAlwaysMaximum: order = {256}; break;
    case encryptionAlwaysOn: order = {128, 256}; break;
    case encryptionPreferOff: order = {0, 128, 256}; break;
    default: order = {128, 256, 0}; break;
    }
    bool secure = flags.count("secureTransport") != 0;
    bool psk = flags.count("requiresPsk") != 0;
    for (int bits : order) {
      for (const uint32_t* s = rfb::cipherSuitePreference; *s; s++) {
        int id = static_cast<int>(*s);
        if (rfb::cipherSuiteKeyBits(id) != bits) continue;
        // A suite that does not encrypt is offered only when the transport is flagged
        // secureTransport.
        if (!secure && rfb::cipherSuiteEncryptionBits(id) <= 0) continue;
        // Must match both ways: PSK suites appear only when the transport requires them, and then
        // no others do.
        if (rfb::cipherSuiteUsesPsk(id) != psk) continue;
        if (!cipherFactories.isRegistered(id)) continue;
        suites.add(*s);
      }
    }
  }

  void CSession::getAuthMethods(rfb::Connection*, std::vector<uint32_t>& methods) {
    methods.clear();
    // The list order is the order of preference given to the caller: with both registered the
    // result is 4, 1.
    for (int id : {4, 1})
      if (authFactories.isRegistered(id)) methods.push_back(static_cast<uint32_t>(id));
  }

  // Closing

  rfb::ConnClose CSession::makeConnClose(const plat::Exception& e) {
    rfb::ConnClose out;
    // An exception that is already a ConnClose keeps its own details; others are wrapped with
    // their message and type name. Modules may then rewrite the result, and the first to return
    // true ends the search.
    if (const rfb::ConnClose* c = dynamic_cast<const rfb::ConnClose*>(&e))
      out = *c;
    else
      out = rfb::ConnClose(e.message, e.typeName(), 3);
    std::vector<CModule*> copy = modules;
    for (CModule* m : copy)
      if (m->translateError(e, out)) break;
    return out;
  }

  void CSession::connectionClosed() {
    newConnDlg->setConnecting(false);
    // Input is cut off first, then the modules are told while the connection object still exists.
    filterTail->next = nullptr;
    CConn* c = conn.get();
    forEachModule(modules, [c](CModule* m) { m->connectionChanged(c, false); });
    // Must be read before conn is moved away below, as initialised goes with it.
    connectedOnce = connectedOnce || (c && c->initialised);
    if (reconnector->connectionLost()) {
      // The next server may send another shape, or none.
      dropCursorShape();
    } else {
      // Details of a server that was never reached are dropped before the alert; after one
      // successful connection they are kept.
      if (!connectedOnce) options.clearConnectionDetails();
      closeAlert->alert(this);
    }
    if (callback) callback->connectionClosing(this);
    // This may run inside the connection's own socket callback.
    if (conn) {
      retiredConns.push_back(std::move(conn));
      reapTimer.start(0);
    }
    if (callback) callback->connectionDeleted(this);
  }

  // A module that held the round asks again with reset false once it is
  // ready; the others are asked again then, since their answer may have
  // changed meanwhile.
  void CSession::close(bool reset) {
    if (reset) deferredClose.clear();
    auto holds = [](const std::vector<CModule*>& list, CModule* m) {
      return std::find(list.begin(), list.end(), m) != list.end();
    };
    std::vector<CModule*> copy = modules;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
      CModule* m = *it;
      if (!holds(modules, m) || holds(deferredClose, m)) continue;
      if (!m->mayClose()) {
        deferredClose.push_back(m);
        return;
      }
    }
    if (callback) callback->sessionClosing(this);
    if (!conn || conn->state() == rfb::CConnection::stateClosed) {
      // With no open connection there is nothing to wait for, but sessionEnded still comes from
      // the loop and not from inside this call.
      sessionEndedTimer.start(0);
      return;
    }
    const char* text = LOC_TRANSLATE("vwr_viewer_closed");
    conn->close(rfb::ConnClose(text, "ViewerClosed", 4, text));
  }

  // The timer leads to the callback's closeRequested, whose default calls close(true), so the
  // alert has returned before the session starts to close.
  void CSession::alertDone() { closeRequestTimer.start(0); }

  bool CSession::timerExpired(plat::Timer* timer) {
    if (timer == &reapTimer) {
      retiredConns.clear();
      retiredConnectors.clear();
    } else if (timer == &closeRequestTimer) {
      if (callback) callback->closeRequested(this);
    } else if (timer == &sessionEndedTimer) {
      if (callback) callback->sessionEnded(this);
    } else if (timer == &damageTimer) {
      flushDamage();
    }
    return false;
  }

}
