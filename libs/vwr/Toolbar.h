#ifndef LIBS_VWR_TOOLBAR_H
#define LIBS_VWR_TOOLBAR_H

#include "libs/vwr/SessionMenu.h"

namespace vwr {

  // The session's toolbar entries; groups 0 connection, 1 options and
  // display, 2 extensions, 3 information. The session's own object only
  // keeps them.
  class Toolbar : public SessionMenu {
  public:
    ~Toolbar() override {}
    // Places the toolbar over the window again after entries changed.
    virtual void updatePosition() {}
  };

}

#endif
