#ifndef LIBS_CMISC_CMODULECOMMAND_H
#define LIBS_CMISC_CMODULECOMMAND_H

#include "lib2/ui/Menu.h"
#include "libs/vwr/CModule.h"

namespace vwr { class SessionMenu; }

namespace cmisc {

  // A module with a command on the session's toolbar and in its F8 menu;
  // its entries leave with it.
  class CModuleCommand : public vwr::CModule, public ui::Menu::ActionCallback {
  public:
    explicit CModuleCommand(vwr::CSession* session) : vwr::CModule(session) {}
    ~CModuleCommand() override;

    void activated(ui::Menu::Item* item) override { menuAction(item); }
    // item: the toolbar or the F8 entry the user chose.
    virtual void menuAction(ui::Menu::Item* item) = 0;

    ui::Menu::Item* toolbarEntry = nullptr;
    ui::Menu::Item* f8Entry = nullptr;

  protected:
    // key: the catalogue key of the entry's text.
    void addToolbarEntry(int group, const char* key, const char* image);
    void addF8Entry(int group, const char* key);
    // Checks or unchecks both entries.
    void setChecked(bool on);
    // Takes both entries away before the module goes.
    void removeEntries();

  private:
    vwr::SessionMenu* toolbar = nullptr;
    vwr::SessionMenu* f8Menu = nullptr;
  };

}

#endif
