#ifndef LIBS_CMISC_CMODULEPTRRATELIMIT_H
#define LIBS_CMISC_CMODULEPTRRATELIMIT_H

#include "libs/vwr/CModule.h"
#include "libs/vwr/PointerRateLimit.h"

namespace cmisc {

  // Limits the rate of pointer movements in the session's input chain to
  // one per PointerEventInterval.
  class CModulePtrRateLimit : public vwr::CModule {
  public:
    // Appends the filter to the session's input chain.
    explicit CModulePtrRateLimit(vwr::CSession* session);
    ~CModulePtrRateLimit() override;

    void optionsChanged(vwr::CConnOptions* options) override;

    vwr::PointerRateLimit filter;
  };

}

#endif
