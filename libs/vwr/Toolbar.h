#ifndef LIBS_VWR_TOOLBAR_H
#define LIBS_VWR_TOOLBAR_H

#include "libs/vwr/MenuEntries.h"

namespace vwr {

  // The session's toolbar; the session's own object keeps the entries and
  // shows nothing.
  class Toolbar : public MenuEntries {
  public:
    ~Toolbar() override {}
    virtual void updatePosition() {}
  };

}

#endif
