#ifndef LIBS_VWR_F8MENU_H
#define LIBS_VWR_F8MENU_H

namespace vwr {

  // The session's hot-key menu; the session's own object does nothing.
  class F8Menu {
  public:
    virtual ~F8Menu() {}
    virtual void spareHook() {}
    virtual void popup() {}
    virtual bool isShown() { return false; }
  };

}

#endif
