#ifndef LIBS_VWR_RECONNECTOR_H
#define LIBS_VWR_RECONNECTOR_H

namespace vwr {

  // Asked first when a connection is lost; true means a reconnection is
  // scheduled. The session's own object never reconnects.
  class Reconnector {
  public:
    virtual ~Reconnector() {}
    virtual bool connectionLost() { return false; }
  };

}

#endif
