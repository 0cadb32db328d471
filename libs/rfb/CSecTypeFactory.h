#ifndef LIBS_RFB_CSECTYPEFACTORY_H
#define LIBS_RFB_CSECTYPEFACTORY_H

#include <memory>

namespace rfb {

  class CSecType;
  class Connection;

  // Makes security types by number for a connection.
  class CSecTypeFactory {
  public:
    virtual std::unique_ptr<CSecType> create(int type, Connection* conn) = 0;
    virtual ~CSecTypeFactory() {}
  };

}

#endif
