/*
 * Runs printing for one session. Connection and option changes only switch the extension on or
 * off; the server's announcement then leads through peerExtensionChanged to setupPrinter, which
 * creates connMgr on first use and shares the local printer. Progress and errors are passed on to
 * reports. Closing is split in two: mayClose refuses while a job runs and asks, and promptAnswered
 * closes the session on a yes.
 */
#include "libs/print/CModulePrint.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "libs/print/CPrintConnMgr.h"
#include "libs/print/MessageCatalogue.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

namespace {

  plat::LogWriter vlog("CModulePrint");

  print::MessageCatalogue catalogue;

}

namespace print {

  CModulePrint::CModulePrint(vwr::CSession* s, PrintReports* reports)
    : vwr::CModule(s), enablePrinting(s->options.getBoolParameter("EnableRemotePrinting")),
      changeDefault(s->options.getBoolParameter("ChangeServerDefaultPrinter")),
      scaleOutput(s->options.getBoolParameter("ScalePrintOutput")), reports(reports) {
    extension.addPeerCallback(this);
  }

  // The callback goes first, so that no announcement can start setupPrinter while the parts it
  // uses are taken down.
  CModulePrint::~CModulePrint() {
    extension.removePeerCallback(this);
    busyPrompt.reset();
    if (session->conn) session->conn->enableExtension(&extension, false);
    connMgr.reset();
  }

  void CModulePrint::connectionChanged(vwr::CConn*, bool on) { enableExtension(on); }

  void CModulePrint::optionsChanged(vwr::CConnOptions*) { enableExtension(true); }

  void CModulePrint::enableExtension(bool on) {
    if (!session->conn) return;
    // Both must hold: optionsChanged passes true, yet with EnableRemotePrinting off this disables
    // the extension.
    session->conn->enableExtension(&extension, on && *enablePrinting);
  }

  void CModulePrint::peerExtensionChanged(rfb::Connection*, bool) { setupPrinter(); }

  void CModulePrint::setupPrinter() {
    if (!*enablePrinting || !session->conn) return;
    // peerExtensionChanged ignores its on flag, so a withdrawn extension is caught here.
    if (!session->conn->hasPeerExtension(extension.name())) return;
    if (!connMgr) connMgr.reset(new CPrintConnMgr(&extension, this));
    extension.getUploadManager(session->conn.get());
    connMgr->shareLocalPrinter(*changeDefault, *scaleOutput);
  }

  bool CModulePrint::progress(uint32_t percent) { return reports->setProgress(percent); }

  void CModulePrint::finished() { reports->jobFinished(); }

  void CModulePrint::printError(const char* text) { reports->printError(text); }

  bool CModulePrint::mayClose() {
    if (!session->conn || !extension.isBusy(session->conn.get())) return true;
    // A question still shown from an earlier request is replaced, so one
    // box stands however often the user asks to close.
    busyPrompt.reset();
    // The separate empty reset matters: this one calls ask before it deletes the old box, so two
    // would overlap.
    busyPrompt.reset(reports->ask(LOC_TRANSLATE("print_viewer_busy"), this));
    return false;
  }

  void CModulePrint::promptAnswered(bool yes) {
    busyPrompt.reset();
    if (yes) session->close(false);
  }

}
