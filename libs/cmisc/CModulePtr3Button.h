#ifndef LIBS_CMISC_CMODULEPTR3BUTTON_H
#define LIBS_CMISC_CMODULEPTR3BUTTON_H

#include "libs/cmisc/CModuleInputFilter.h"
#include "libs/vwr/Pointer3Button.h"

namespace cmisc {

  // Middle-button emulation in the session's input chain, switched by the
  // Emulate3 option.
  class CModulePtr3Button : public CModuleInputFilter<vwr::Pointer3Button> {
  public:
    explicit CModulePtr3Button(vwr::CSession* session);

    void optionsChanged(vwr::CConnOptions* options) override;
  };

}

#endif
