#ifndef LIBS_VWR_F8MENU_H
#define LIBS_VWR_F8MENU_H

#include "libs/vwr/SessionMenu.h"

namespace vwr {

  // The session's hot-key menu entries; groups 1 display modes, 2 keys,
  // 3 refresh, 4 windows and session commands, 5 extensions. The session's
  // own object only keeps them.
  class F8Menu : public SessionMenu {
  public:
    ~F8Menu() override {}
    virtual void spareHook() {}
    virtual void popup() {}
    virtual bool isShown() { return false; }
  };

}

#endif
