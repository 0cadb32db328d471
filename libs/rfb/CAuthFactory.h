#ifndef LIBS_RFB_CAUTHFACTORY_H
#define LIBS_RFB_CAUTHFACTORY_H

namespace rfb {

  class CAuth;
  class Connection;

  // Makes the authentication methods of version 5.0 by method id.
  class CAuthFactory {
  public:
    // A new object the caller owns; a raw pointer because the class is
    // complete only where version 5.0 is spoken.
    virtual CAuth* create(int method, Connection* conn) = 0;
    virtual ~CAuthFactory() {}
  };

}

#endif
