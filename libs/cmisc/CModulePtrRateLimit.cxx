#include "libs/cmisc/CModulePtrRateLimit.h"

#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModulePtrRateLimit::CModulePtrRateLimit(vwr::CSession* session) : vwr::CModule(session) {
    session->appendInputFilter(&filter);
    // A module added to a running session starts from its current options.
    optionsChanged(&session->options);
  }

  CModulePtrRateLimit::~CModulePtrRateLimit() {
    filter.timer.stop();
    session->removeInputFilter(&filter);
  }

  void CModulePtrRateLimit::optionsChanged(vwr::CConnOptions* options) {
    filter.setInterval(options->pointerEventInterval);
  }

}
