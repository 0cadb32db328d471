#ifndef TESTS_LIBS_VWR_SESSIONMENUTEXT_H
#define TESTS_LIBS_VWR_SESSIONMENUTEXT_H

#include "libs/vwr/SessionMenu.h"

#include <string>

namespace vwrtest {

  // A session menu's or toolbar's entries as the user reads them: texts
  // joined by commas, "-" for a separator.
  inline std::string read(const vwr::SessionMenu& menu) {
    std::string s;
    for (ui::Menu::Item* i : menu.proxy.getItems()) {
      const char* t = static_cast<ui::MenuProxy::Item*>(i)->getText();
      s += (s.empty() ? "" : ",") + std::string(t ? t : "-");
    }
    return s;
  }

  inline ui::MenuProxy::Item* entry(ui::Menu::Item* item) {
    return static_cast<ui::MenuProxy::Item*>(item);
  }

  // What choosing the entry does.
  inline void choose(ui::Menu::Item* item) { entry(item)->activated(nullptr); }

}

#endif
