/*
 * Keeps the relativePtr option and the menu entry in step with what the peer supports. Each new
 * connection is given the extension, and initDone turns the option off if the peer has not
 * announced RelPtr. Menu choices and server requests both end in setRelative, which stores the
 * option and applies it to the session.
 */
#include "libs/cmisc/CModuleRelPtr.h"

#include "lib1/plat/Messages.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  void CFeatureRelPtr::createModule(vwr::CSession* session) {
    addModule(new CModuleRelPtr(session), true);
  }

  CModuleRelPtr::CModuleRelPtr(vwr::CSession* session)
    : CModuleCommand(session), extension(this) {
    addF8Entry(1, "cmisc_relptr_f8menu");
    f8Entry->setEnabled(false);
  }

  CModuleRelPtr::~CModuleRelPtr() {
    // The connection was handed the address of a member, so it is withdrawn before that member
    // goes.
    if (session->conn)
      session->conn->enableExtension(&extension, false);
  }

  void CModuleRelPtr::connectionChanged(vwr::CConn* conn, bool created) {
    if (conn)
      conn->enableExtension(&extension, created);
  }

  void CModuleRelPtr::optionsChanged(vwr::CConnOptions* options) {
    vwr::CConn* conn = session->conn.get();
    if (!conn)
      return;
    bool announced = conn->hasPeerExtension("RelPtr");
    f8Entry->setEnabled(announced);
    f8Entry->setChecked(announced && options->relativePtr);
    if (conn->hasPeerExtension("VuzArede"))
      f8Entry->setText(PLAT_TEXT("cmisc_relptr_smm_f8menu"));
  }

  void CModuleRelPtr::initDone() {
    if (session->conn && !session->conn->hasPeerExtension("RelPtr"))
      session->options.relativePtr.setValue(false, plat::PreferencePriority);
    // Called directly, so that the entry reflects the peer's extensions even when no option
    // changed.
    optionsChanged(&session->options);
  }

  void CModuleRelPtr::menuAction(ui::Menu::Item*) { setRelative(!session->options.relativePtr); }

  void CModuleRelPtr::relativePointerMode(rfb::Connection*, bool on) { setRelative(on); }

  void CModuleRelPtr::setRelative(bool on) {
    // Switching off releases the grab first; switching on leaves it alone.
    if (!on && session->desktop)
      session->desktop->setPointerGrab(false);
    session->options.relativePtr.setValue(on, plat::PreferencePriority);
    session->applyOptions();
  }

}
