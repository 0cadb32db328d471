#ifndef LIBS_VWR_SESSIONMENU_H
#define LIBS_VWR_SESSIONMENU_H

#include "lib2/ui/MenuGrouper.h"
#include "lib2/ui/MenuProxy.h"

namespace vwr {

  // The entry model of a session's toolbar or F8 menu: modules add their
  // entries by group, the window that shows them attaches to the proxy.
  // While an entry exists the test channel can choose it by its text key.
  class SessionMenu {
  public:
    SessionMenu();
    virtual ~SessionMenu();
    SessionMenu(const SessionMenu&) = delete;
    SessionMenu& operator=(const SessionMenu&) = delete;

    // key: a catalogue key, translated for the entry's text.
    ui::Menu::Item* addEntry(int group, const char* key, const char* image,
                             ui::Menu::ActionCallback* callback);
    // Clears the caller's pointer.
    void removeEntry(ui::Menu::Item*& item);

    ui::MenuProxy proxy;
    ui::MenuGrouper grouper;
  };

}

#endif
