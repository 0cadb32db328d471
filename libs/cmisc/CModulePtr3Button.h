#ifndef LIBS_CMISC_CMODULEPTR3BUTTON_H
#define LIBS_CMISC_CMODULEPTR3BUTTON_H

#include "libs/vwr/CModule.h"
#include "libs/vwr/Pointer3Button.h"

namespace cmisc {

  // Middle-button emulation in the session's input chain, switched by the
  // Emulate3 option.
  class CModulePtr3Button : public vwr::CModule {
  public:
    // Appends the filter to the session's input chain.
    explicit CModulePtr3Button(vwr::CSession* session);
    ~CModulePtr3Button() override;

    void optionsChanged(vwr::CConnOptions* options) override;

    vwr::Pointer3Button filter;
  };

}

#endif
