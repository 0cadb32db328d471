#ifndef LIBS_VWR_TOOLBAR_H
#define LIBS_VWR_TOOLBAR_H

namespace vwr {

  // The session's toolbar; the session's own object does nothing.
  class Toolbar {
  public:
    virtual ~Toolbar() {}
    virtual void updatePosition() {}
  };

}

#endif
