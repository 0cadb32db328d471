#include "libs/cmisc/CModulePtr3Button.h"

#include "libs/vwr/CConnOptions.h"

namespace cmisc {

  CModulePtr3Button::CModulePtr3Button(vwr::CSession* session)
    : CModuleInputFilter(session) {
    // A module added to a running session starts from its current options.
    optionsChanged(&session->options);
  }

  void CModulePtr3Button::optionsChanged(vwr::CConnOptions* options) {
    filter.setEnabled(options->emulate3);
  }

}
