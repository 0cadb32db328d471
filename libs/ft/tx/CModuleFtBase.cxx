/*
 * Keeps a session's transfer engine and its menu entries in step with two conditions: the
 * ShareFiles option and the peer's support. Connection and option changes pass through
 * enableExtension, which switches the engine and then refreshes the entries; a peer change
 * refreshes the entries alone. While the engine is busy, mayClose holds back the closing, and
 * busyPromptAnswered ends the session on a Yes.
 */
#include "libs/ft/tx/CModuleFtBase.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib2/mui/MuMessageBox.h"
#include "libs/ft/MessageCatalogue.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace ft {

  namespace {
    const ft::MessageCatalogue catalogue;
    // No, the second button, is the default.
    const int busyPromptNoFirst = 0x100;
  }

  CModuleFtBase::CModuleFtBase(vwr::CSession* session, cmisc::MsgBox* msgBox_)
    : cmisc::CModuleCommand(session), autoDownloader(&extension, nullptr), msgBox(msgBox_) {
    addToolbarEntry(2, "ft_cmoduleftbase_toolbar_filetransfer", "ftTb");
    addF8Entry(5, "ft_cmoduleftbase_f8menu_filetransfer");
    shareFiles = session->options.getBoolParameter("ShareFiles");
    // Both entries start disabled, with the unsupported text, until updateEntries finds the option
    // on and the extension at the peer.
    f8Entry->setEnabled(false);
    toolbarEntry->setEnabled(false);
    toolbarEntry->setText(LOC_TRANSLATE("ft_cmoduleftbase_toolbar_filetransfer_unsupported"));
    extension.addPeerCallback(this);
  }

  CModuleFtBase::~CModuleFtBase() {
    extension.removePeerCallback(this);
    busyPrompt.reset();
    leaveConnection();
  }

  void CModuleFtBase::leaveConnection() {
    if (session->conn) session->conn->enableExtension(&extension, false);
  }

  void CModuleFtBase::connectionChanged(vwr::CConn*, bool created) { enableExtension(created); }

  void CModuleFtBase::optionsChanged(vwr::CConnOptions*) { enableExtension(true); }

  // Passing true only permits the engine: with ShareFiles off it is still switched off, so
  // optionsChanged can pass true for either setting.
  void CModuleFtBase::enableExtension(bool on) {
    if (!session->conn) return;
    session->conn->enableExtension(&extension, on && shareFiles->getValue());
    updateEntries();
  }

  void CModuleFtBase::updateEntries() {
    if (!session->conn) return;
    bool available = shareFiles->getValue() && session->conn->hasPeerExtension(extension.name());
    toolbarEntry->setEnabled(available);
    f8Entry->setEnabled(available);
    toolbarEntry->setText(available ? LOC_TRANSLATE("ft_cmoduleftbase_toolbar_filetransfer")
                                   : LOC_TRANSLATE("ft_cmoduleftbase_toolbar_filetransfer_unsupported"));
  }

  void CModuleFtBase::menuAction(ui::Menu::Item*) {
    if (session->desktop) session->desktop->requestExitFullScreen();
    showDialog();
  }

  bool CModuleFtBase::mayClose() {
    // Without message boxes nobody could answer, and the session would
    // never close.
    if (!session->conn || !extension.isBusy(session->conn.get()) || !msgBox) return true;
    // The old question goes before show runs; the next statement alone would destroy it only after
    // the new one existed.
    busyPrompt.reset();
    busyPrompt.reset(msgBox->show(this, LOC_TRANSLATE("ft_cmoduleftbase_busy_prompt"),
                                  mui::MuMessageBox::YesNo | mui::MuMessageBox::Question |
                                    busyPromptNoFirst,
                                  nullptr));
    return false;
  }

  void CModuleFtBase::busyPromptAnswered(bool yes) {
    busyPrompt.reset();
    if (yes) session->close(false);
  }

}
