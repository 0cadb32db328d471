#include "libs/cmisc/CModulePtrRateLimit.h"

#include "libs/vwr/CConnOptions.h"

namespace cmisc {

  CModulePtrRateLimit::CModulePtrRateLimit(vwr::CSession* session)
    : CModuleInputFilter(session) {
    // A module added to a running session starts from its current options.
    optionsChanged(&session->options);
  }

  void CModulePtrRateLimit::optionsChanged(vwr::CConnOptions* options) {
    filter.setInterval(options->pointerEventInterval);
  }

}
