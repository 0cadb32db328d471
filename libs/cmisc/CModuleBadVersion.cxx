/*
 * Shows a modal warning when the protocol version has been chosen and the connection is marked
 * nonStandard.
 */
#include "libs/cmisc/CModuleBadVersion.h"

#include "lib1/plat/Messages.h"
#include "lib2/mui/MuMessageBox.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  void CModuleBadVersion::versionChosen() {
    if (!session->conn || !session->conn->nonStandard)
      return;
    // Application-modal: the connection waits in the box's own loop.
    mui::MuMessageBox box(nullptr, PLAT_TEXT("cmisc_bad_rfb_version"),
                          mui::MuMessageBox::OkOnly | mui::MuMessageBox::Warning, nullptr,
                          nullptr, true, session->getDialogParent());
    // Blocks until the user answers, so versionChosen() returns only afterwards.
    box.run();
  }

}
