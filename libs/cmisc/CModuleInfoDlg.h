#ifndef LIBS_CMISC_CMODULEINFODLG_H
#define LIBS_CMISC_CMODULEINFODLG_H

#include "lib1/plat/String.h"
#include "libs/cmisc/InfoDlg.h"
#include "libs/cmisc/CModuleCommand.h"

#include <memory>
#include <vector>

namespace cmisc {

  // The connection information window of a session, opened from its
  // toolbar button and F8 entry with the facts of that moment.
  class CModuleInfoDlg : public CModuleCommand {
  public:
    explicit CModuleInfoDlg(vwr::CSession* session);
    void menuAction(ui::Menu::Item* item) override;

    // One text per row of the window; none without a connection.
    static std::vector<plat::String> buildRows(vwr::CSession* session);
    static plat::String securityText(vwr::CSession* session);
    static const char* connectionTypeText(vwr::CSession* session);

    // Made on first use, so that a session without a display makes none.
    std::unique_ptr<InfoDlg> window;
  };

}

#endif
