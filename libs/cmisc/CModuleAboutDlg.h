#ifndef LIBS_CMISC_CMODULEABOUTDLG_H
#define LIBS_CMISC_CMODULEABOUTDLG_H

#include "lib2/ui/AboutDialog.h"
#include "libs/cmisc/CModuleCommand.h"

#include <memory>

namespace cmisc {

  // The session's about box, shown from its F8 entry without a modal loop.
  class CModuleAboutDlg : public CModuleCommand {
  public:
    explicit CModuleAboutDlg(vwr::CSession* session);
    void menuAction(ui::Menu::Item* item) override;
    // Above the window the session's dialogs belong to at this moment.
    void showDialog();

    // Made on first use, so that a session without a display makes none.
    std::unique_ptr<ui::AboutDialog> about;
  };

}

#endif
