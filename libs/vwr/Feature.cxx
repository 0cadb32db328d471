/*
 * Keeps a named on/off flag, registers it with a manager for the object's lifetime and tells
 * derived classes when it changes.
 */
#include "libs/vwr/Feature.h"

#include "lib1/plat/LogWriter.h"
#include "libs/vwr/FeatureManager.h"

namespace feature {

  static plat::LogWriter vlog("Feature");

  Feature::Feature(const char* name, FeatureManager* manager)
    : manager(manager), name(name), enabled(false) {
    if (manager) manager->addFeature(this, true);
  }

  // The manager's own destructor relies on this removal, as it deletes features until its list is
  // empty.
  Feature::~Feature() {
    if (manager) manager->addFeature(this, false);
  }

  void Feature::setEnabled(bool on) {
    // Setting the present value again neither logs nor calls the hook.
    if (on == enabled) return;
    vlog.debug("%sable %s", on ? "En" : "Dis", name.get());
    // Stored before the hook runs, so enabledChanged sees the new state.
    enabled = on;
    enabledChanged();
  }

}
