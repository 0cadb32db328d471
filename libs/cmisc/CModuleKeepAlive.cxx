/*
 * Carries the two keep-alive options to the session's connection, both when a connection is
 * created and when an option changes during one. The constructor looks the parameters up and
 * registers for their changes.
 */
#include "libs/cmisc/CModuleKeepAlive.h"

#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleKeepAlive::CModuleKeepAlive(vwr::CSession* session)
    : vwr::CModule(session), interval(session->options.getIntParameter("KeepAliveInterval")),
      responseTimeout(session->options.getIntParameter("KeepAliveResponseTimeout")) {
    interval->addCallback(this);
    responseTimeout->addCallback(this);
  }

  CModuleKeepAlive::~CModuleKeepAlive() {
    // The parameters would otherwise go on calling a destroyed module.
    interval->removeCallback(this);
    responseTimeout->removeCallback(this);
  }

  void CModuleKeepAlive::connectionChanged(vwr::CConn* conn, bool created) {
    if (!created || !conn) return;
    // The interval starts the timer, so the first keep-alive already waits
    // for its answer as configured.
    conn->setKeepAliveResponseTimeout(responseTimeout->getInt());
    conn->setKeepAliveInterval(interval->getInt());
  }

  void CModuleKeepAlive::parameterChanged(plat::ConfigParameter* parameter, int) {
    vwr::CConn* conn = session->conn.get();
    // Nothing is lost without a connection: connectionChanged() reads the current values when one
    // is created.
    if (!conn) return;
    // The callback is registered on two parameters only, so the other case is the response
    // timeout.
    if (parameter == interval)
      conn->setKeepAliveInterval(interval->getInt());
    else
      conn->setKeepAliveResponseTimeout(responseTimeout->getInt());
  }

}
