/*
 * Adds a module's entries to the session's toolbar and F8 menu and removes them in the destructor,
 * as the entries hold the module as their callback. Each change to a menu is followed by that
 * menu's own update call.
 */
#include "libs/cmisc/CModuleCommand.h"

#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleCommand::~CModuleCommand() { removeEntries(); }

  void CModuleCommand::removeEntries() {
    // A module may have added only one of the two entries.
    if (toolbar && toolbarEntry) {
      toolbar->removeEntry(toolbarEntry);
      session->toolbar->updatePosition();
    }
    if (f8Menu && f8Entry) {
      f8Menu->removeEntry(f8Entry);
      session->f8Menu->spareHook();
    }
  }

  void CModuleCommand::addToolbarEntry(int group, const char* key, const char* image) {
    // Remembered so that removal goes to the same menu that made the entry.
    toolbar = session->toolbar;
    toolbarEntry = toolbar->addEntry(group, key, image, this);
    session->toolbar->updatePosition();
  }

  void CModuleCommand::addF8Entry(int group, const char* key) {
    f8Menu = session->f8Menu;
    f8Entry = f8Menu->addEntry(group, key, nullptr, this);
    session->f8Menu->spareHook();
  }

  void CModuleCommand::setChecked(bool on) {
    if (toolbarEntry)
      toolbarEntry->setChecked(on);
    if (f8Entry)
      f8Entry->setChecked(on);
  }

}
