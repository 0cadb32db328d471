#ifndef LIBS_CMISC_CMODULEFULLSCREEN_H
#define LIBS_CMISC_CMODULEFULLSCREEN_H

#include "libs/cmisc/CModuleCommand.h"

namespace cmisc {

  // Switches full-screen mode; the entries show the current mode.
  class CModuleFullScreen : public CModuleCommand {
  public:
    explicit CModuleFullScreen(vwr::CSession* session);
    void optionsChanged(vwr::CConnOptions* options) override;
    void menuAction(ui::Menu::Item* item) override;
  };

}

#endif
