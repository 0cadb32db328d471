#ifndef LIBS_RFB_CCIPHERFACTORY_H
#define LIBS_RFB_CCIPHERFACTORY_H

namespace rfb {

  class CCipher;
  class Connection;
  class IdList;
  class SuiteParamList;

  // Makes the cipher objects of version 5.0 by suite id.
  class CCipherFactory {
  public:
    // A new object the caller owns; a raw pointer because the class is
    // complete only where version 5.0 is spoken.
    virtual CCipher* create(int suite, Connection* conn) = 0;
    // Adds what the suites about to be requested need to the request.
    virtual void addSuiteParams(Connection*, const IdList& /*suites*/, SuiteParamList& /*params*/) {}
    virtual ~CCipherFactory() {}
  };

}

#endif
