#include "libs/vwr/CSession.h"

#include "lib1/io/Io.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecTypes.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSessionCallback.h"
#include "libs/vwr/Messages.h"

#include <algorithm>
#include <initializer_list>

namespace vwr {

  static plat::LogWriter vlog("CSession");
  static MessageCatalogue catalogue;

  void CSessionCallback::closeRequested(CSession* session) { session->close(true); }

  namespace {

    // Each fan-out takes the next module before calling, so a module may
    // leave the list while it is called.
    template <class F> void forEachModule(const std::vector<CModule*>& modules, F f) {
      std::vector<CModule*> copy = modules;
      for (CModule* m : copy)
        if (std::find(modules.begin(), modules.end(), m) != modules.end()) f(m);
    }

    void appendIds(std::vector<int>& ids, const uint32_t* zeroTerminated) {
      for (; zeroTerminated && *zeroTerminated; zeroTerminated++)
        ids.push_back(static_cast<int>(*zeroTerminated));
    }

  }

  CSession::CSession(CSessionCallback* callback, CDesktop* desktop, const CConnOptions* from)
    : rfb::RenderingHandler(&framebuffer), callback(callback), desktop(desktop),
      options(plat::Configuration::global()), newConnDlg(&defaultNewConnDlg),
      f8Menu(&defaultF8Menu), toolbar(&defaultToolbar), reconnector(&defaultReconnector),
      closeAlert(&defaultCloseAlert), lastEncoding(0), desktopSize(1, 1), filterTail(this),
      titleFormat("%S"), title(""), closeRequestTimer(this), sessionEndedTimer(this),
      clipboardGraceTimer(this), damageTimer(this), connectedOnce(false), incoming(false),
      reconnectAllowed(true), hasFocus(false), reapTimer(this) {
    if (from) options = *from;
    if (desktop) desktop->setSession(this);
  }

  CSession::~CSession() {
    conn.reset();
    while (!modules.empty()) {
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
    retiredConns.clear();
    retiredConnectors.clear();
    connector.reset();
  }

  // Input chain

  void CSession::appendInputFilter(rfb::InputFilter* filter) {
    rfb::InputHandler* end = filterTail->next;
    filterTail->next = filter;
    filter->next = end;
    filterTail = filter;
    filters.push_back(filter);
  }

  void CSession::removeInputFilter(rfb::InputFilter* filter) {
    auto it = std::find(filters.begin(), filters.end(), filter);
    if (it == filters.end()) return;
    rfb::InputFilter* before = it == filters.begin() ? this : *(it - 1);
    before->next = filter->next;
    if (filterTail == filter) filterTail = before;
    filter->next = nullptr;
    filters.erase(it);
  }

  // Starting and connecting

  void CSession::start(io::Io* io, bool showWindow) {
    if (conn) {
      filterTail->next = nullptr;
      conn.reset();
    }
    conn.reset(new CConn(this));
    if (io) {
      incoming = io->hasFlag("incoming");
      options.host = plat::String();
    }
    CConn* c = conn.get();
    forEachModule(modules, [c](CModule* m) { m->connectionChanged(c, true); });
    applyOptions();
    filterTail->next = conn.get();
    if (io) {
      reconnectAllowed = false;
      ioConnected(io);
      return;
    }
    if (showWindow) {
      if (!options.host.get())
        forEachModule(modules, [](CModule* m) { m->serverListShown(true); });
      if (!newConnDlg->isShown()) newConnDlg->setShown(true);
    }
    if (options.host.get()) connect();
  }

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
    retiredConnectors.push_back(std::move(connector));
    reapTimer.start(0);
  }

  void CSession::connected(io::IoConnector*, io::Io* io) { ioConnected(io); }

  void CSession::connectFailed(io::IoConnector*, const plat::Exception& e) {
    vlog.error("connection error: %s", e.message);
    rfb::ConnClose reason = makeConnClose(e);
    if (conn) conn->close(reason);
  }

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
    if (desktop) desktop->optionsChanged();
  }

  void CSession::setFullScreen(bool on) {
    if (static_cast<bool>(options.fullScreen) == on) return;
    options.fullScreen.setValue(on, plat::PreferencePriority);
    applyOptions();
  }

  void CSession::addModule(CModule* module, bool add) {
    if (add) {
      modules.push_back(module);
    } else {
      modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
      deferredClose.erase(std::remove(deferredClose.begin(), deferredClose.end(), module),
                          deferredClose.end());
    }
  }

  TXWindow* CSession::getDialogParent() {
    if (newConnDlg->isShown()) return newConnDlg->getWindow();
    return desktop ? desktop->getTopLevelWindow() : nullptr;
  }

  bool CSession::isConnected() const { return connectedOnce || (conn && conn->initialised); }

  const char* CSession::getConnectionType(bool translated) {
    return connector ? connector->connectionType(translated) : nullptr;
  }

  bool CSession::isNameClaimed(const char* name) {
    std::vector<CModule*> copy = modules;
    for (CModule* m : copy)
      if (m->claimsName(name)) return true;
    return false;
  }

  // Protocol callbacks

  void CSession::versionChosen(rfb::Connection*) {
    forEachModule(modules, [](CModule* m) { m->versionChosen(); });
  }

  void CSession::authSuccess(rfb::Connection*) {
    forEachModule(modules, [](CModule* m) { m->authSuccess(); });
  }

  void CSession::serverCutText(rfb::Connection*, int length, const char*) {
    // Clipboard contents may be private: only the size is logged.
    vlog.debug("server cut text: %d bytes", length);
  }

  bool CSession::getShared(rfb::Connection*) { return options.shared; }

  void CSession::serverInit(rfb::Connection*) {
    if (!conn) return;
    conn->sendPixelFormat();
    conn->initialised = true;
    if (desktop) desktop->show();
    forEachModule(modules, [](CModule* m) { m->initDone(); });
    if (callback) callback->sessionConnected(this);
    vlog.info("requesting initial update");
    if (conn) conn->requestInitialUpdate();
  }

  void CSession::setDesktopSize(rfb::Connection*, const rfb::Point& size) {
    desktopSize = size;
    framebuffer.setSize(size);
  }

  void CSession::setPixelFormat(rfb::Connection*, const rfb::PixelFormat& pf) {
    framebuffer.setPF(pf);
    forEachModule(modules, [](CModule* m) { m->pixelFormatChanged(); });
  }

  void CSession::framebufferUpdateEnd(rfb::Connection*) {
    if (!conn) return;
    conn->updateArrived = true;
    conn->updateDone();
  }

  rfb::RenderingHandler* CSession::getRenderingHandler(rfb::Connection*, const rfb::Rect&) {
    return this;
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
    clientOrder = options.encryption != encryptionServer;
    if (flags.count("requiresPsk")) return;
    int mode = effectiveMode(flags);

    auto allowed = [mode](int bits, int pass) {
      switch (mode) {
      case encryptionAlwaysMaximum: return pass == 1 && bits == 256;
      case encryptionAlwaysOn: return pass == 1 && bits > 0;
      case encryptionPreferOff: return pass == 1 ? bits == 0 : bits > 0;
      default: return pass == 1 ? bits > 0 : bits == 0;
      }
    };
    auto twoPasses = [&](const std::vector<int>& ids) {
      for (int pass = 1; pass <= 2; pass++)
        for (int id : ids)
          if (secTypeFactories.isRegistered(id) && !types.contains(static_cast<uint32_t>(id)) &&
              allowed(rfb::secTypeEncryptionBits(id), pass))
            types.add(static_cast<uint32_t>(id));
    };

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
        if (!secure && rfb::cipherSuiteEncryptionBits(id) <= 0) continue;
        if (rfb::cipherSuiteUsesPsk(id) != psk) continue;
        if (!cipherFactories.isRegistered(id)) continue;
        suites.add(*s);
      }
    }
  }

  void CSession::getAuthMethods(rfb::Connection*, std::vector<uint32_t>& methods) {
    methods.clear();
    for (int id : {4, 1})
      if (authFactories.isRegistered(id)) methods.push_back(static_cast<uint32_t>(id));
  }

  // Closing

  rfb::ConnClose CSession::makeConnClose(const plat::Exception& e) {
    rfb::ConnClose out;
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
    filterTail->next = nullptr;
    CConn* c = conn.get();
    forEachModule(modules, [c](CModule* m) { m->connectionChanged(c, false); });
    connectedOnce = connectedOnce || (c && c->initialised);
    if (!reconnector->connectionLost()) {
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

  void CSession::close(bool reset) {
    if (reset) deferredClose.clear();
    std::vector<CModule*> copy = modules;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
      CModule* m = *it;
      if (std::find(modules.begin(), modules.end(), m) == modules.end()) continue;
      if (std::find(deferredClose.begin(), deferredClose.end(), m) != deferredClose.end()) continue;
      if (!m->mayClose()) {
        deferredClose.push_back(m);
        return;
      }
    }
    if (callback) callback->sessionClosing(this);
    if (!conn || conn->state() == rfb::CConnection::stateClosed) {
      sessionEndedTimer.start(0);
      return;
    }
    const char* text = LOC_TRANSLATE("vwr_viewer_closed");
    conn->close(rfb::ConnClose(text, "ViewerClosed", 4, text));
  }

  void CSession::alertDone() { closeRequestTimer.start(0); }

  bool CSession::timerExpired(plat::Timer* timer) {
    if (timer == &reapTimer) {
      retiredConns.clear();
      retiredConnectors.clear();
    } else if (timer == &closeRequestTimer) {
      if (callback) callback->closeRequested(this);
    } else if (timer == &sessionEndedTimer) {
      if (callback) callback->sessionEnded(this);
    }
    return false;
  }

}
