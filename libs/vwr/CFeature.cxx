/*
 * Creates and deletes a feature's modules as the feature is switched on or off and as sessions
 * come and go. Both kinds of event lead to updateSession, except that a leaving session goes
 * straight to removeModules.
 */
#include "libs/vwr/CFeature.h"

#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

#include <algorithm>

namespace vwr {

  CFeature::CFeature(const char* name, CFeatureMgr* manager) : feature::Feature(name, manager) {}

  CFeature::~CFeature() {}

  CFeatureMgr* CFeature::featureMgr() const { return static_cast<CFeatureMgr*>(getManager()); }

  void CFeature::enabledChanged() {
    CFeatureMgr* mgr = featureMgr();
    if (!mgr) return;
    // A copy, so the loop stays valid if the manager's list changes while modules are made or
    // removed.
    std::vector<CSession*> sessions = mgr->sessions;
    for (CSession* s : sessions) updateSession(s);
  }

  void CFeature::sessionChanged(CSession* session, bool added) {
    if (added)
      updateSession(session);
    else
      removeModules(session);
  }

  void CFeature::updateSession(CSession* session) {
    CModule* module = findModule(session);
    if (isEnabled() && !module)
      createModule(session);
    else if (!isEnabled() && module)
      removeModules(session);
  }

  CModule* CFeature::findModule(CSession* session) const {
    for (CModule* m : modules)
      if (m->session == session) return m;
    return nullptr;
  }

  // Removal only takes the module off the lists; deleting it is left to the caller.
  void CFeature::addModule(CModule* module, bool add) {
    if (add) {
      modules.insert(modules.begin(), module);
      module->session->addModule(module, true);
    } else {
      modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
      module->session->addModule(module, false);
    }
  }

  void CFeature::removeModules(CSession* session) {
    // The module leaves the list before its deletion; otherwise findModule would return the freed
    // pointer on the next pass.
    while (CModule* m = findModule(session)) {
      addModule(m, false);
      delete m;
    }
  }

}
