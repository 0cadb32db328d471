#include "libs/cmisc/CModulePtr3Button.h"

#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModulePtr3Button::CModulePtr3Button(vwr::CSession* session) : vwr::CModule(session) {
    session->appendInputFilter(&filter);
    // A module added to a running session starts from its current options.
    optionsChanged(&session->options);
  }

  CModulePtr3Button::~CModulePtr3Button() {
    filter.timer.stop();
    session->removeInputFilter(&filter);
  }

  void CModulePtr3Button::optionsChanged(vwr::CConnOptions* options) {
    filter.setEnabled(options->emulate3);
  }

}
