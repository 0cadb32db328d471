#ifndef LIBS_VWR_SERVERLISTENTRY_H
#define LIBS_VWR_SERVERLISTENTRY_H

namespace vwr {

  // An entry a module contributes to the new-connection window's list.
  class ServerListEntry {
  public:
    virtual ~ServerListEntry() {}
  };

}

#endif
