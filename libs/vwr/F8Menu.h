#ifndef LIBS_VWR_F8MENU_H
#define LIBS_VWR_F8MENU_H

#include "libs/vwr/MenuEntries.h"

namespace vwr {

  // The session's hot-key menu; the session's own object keeps the entries
  // and shows nothing.
  class F8Menu : public MenuEntries {
  public:
    ~F8Menu() override {}
    virtual void spareHook() {}
    virtual void popup() {}
    virtual bool isShown() { return false; }
  };

}

#endif
