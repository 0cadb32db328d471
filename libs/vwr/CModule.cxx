/*
 * Installs a module's own services and input filters in its session and takes them out again on
 * destruction. Each use method records the object in both places, so the destructor can tell what
 * this module installed.
 */
#include "libs/vwr/CModule.h"

#include "libs/vwr/CSession.h"

namespace vwr {

  namespace {
    // Back to the session's own object, unless someone replaced it since.
    template <class S> void restore(S*& slot, S* mine, S* fallback) {
      // A null mine means the module never installed this service; a different slot value belongs
      // to someone else and stays.
      if (mine && slot == mine) slot = fallback;
    }
  }

  CModule::~CModule() {
    // The session must still exist here, unless the pointer is null, in which case there is
    // nothing to undo.
    if (!session) return;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) session->removeInputFilter(*it);
    restore(session->newConnDlg, newConnDlg, &session->defaultNewConnDlg);
    restore(session->f8Menu, f8Menu, &session->defaultF8Menu);
    restore(session->toolbar, toolbar, &session->defaultToolbar);
    restore(session->reconnector, reconnector, &session->defaultReconnector);
    restore(session->closeAlert, closeAlert, &session->defaultCloseAlert);
  }

  void CModule::useNewConnDlg(NewConnDlg* s) { session->newConnDlg = newConnDlg = s; }
  void CModule::useF8Menu(F8Menu* s) { session->f8Menu = f8Menu = s; }
  void CModule::useToolbar(Toolbar* s) { session->toolbar = toolbar = s; }
  void CModule::useReconnector(Reconnector* s) { session->reconnector = reconnector = s; }
  void CModule::useCloseAlert(CloseAlert* s) { session->closeAlert = closeAlert = s; }

  void CModule::addInputFilter(rfb::InputFilter* filter) {
    session->appendInputFilter(filter);
    filters.push_back(filter);
  }

}
