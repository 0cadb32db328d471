#ifndef LIBS_CMISC_CMODULEKEEPALIVE_H
#define LIBS_CMISC_CMODULEKEEPALIVE_H

#include "lib1/plat/ConfigParameter.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  // Hands the session's keep-alive options to each new connection and to
  // the current one whenever an option changes; the connection sends the
  // keep-alives and times out.
  class CModuleKeepAlive : public vwr::CModule, public plat::ParameterChangedCallback {
  public:
    explicit CModuleKeepAlive(vwr::CSession* session);
    ~CModuleKeepAlive() override;

    void connectionChanged(vwr::CConn* conn, bool created) override;
    void parameterChanged(plat::ConfigParameter* parameter, int priority) override;

  private:
    // The session's own option copy holds them.
    plat::ConfigParameter* interval;
    plat::ConfigParameter* responseTimeout;
  };

}

#endif
