#ifndef LIBS_CMISC_CMODULEREFRESH_H
#define LIBS_CMISC_CMODULEREFRESH_H

#include "libs/cmisc/CModuleCommand.h"

namespace cmisc {

  // Asks the server for the whole screen again.
  class CModuleRefresh : public CModuleCommand {
  public:
    explicit CModuleRefresh(vwr::CSession* session);
    void menuAction(ui::Menu::Item* item) override;
  };

}

#endif
