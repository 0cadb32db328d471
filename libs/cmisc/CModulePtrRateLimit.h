#ifndef LIBS_CMISC_CMODULEPTRRATELIMIT_H
#define LIBS_CMISC_CMODULEPTRRATELIMIT_H

#include "libs/cmisc/CModuleInputFilter.h"
#include "libs/vwr/PointerRateLimit.h"

namespace cmisc {

  // Limits the rate of pointer movements in the session's input chain to
  // one per PointerEventInterval.
  class CModulePtrRateLimit : public CModuleInputFilter<vwr::PointerRateLimit> {
  public:
    explicit CModulePtrRateLimit(vwr::CSession* session);

    void optionsChanged(vwr::CConnOptions* options) override;
  };

}

#endif
