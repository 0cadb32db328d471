#ifndef LIBS_SSO_INITIATOR_H
#define LIBS_SSO_INITIATOR_H

#include "lib1/plat/MBuf.h"

#include <memory>
#include <string>
#include <vector>

namespace sso {

  // One security package's side of a context the viewer initiates.
  class Initiator {
  public:
    virtual ~Initiator() {}
    // principal may be null: the package's default target. token is the
    // first token to send.
    virtual void setTarget(const char* principal, plat::MBuf<unsigned char>& token) = 0;
    // The reply to a server token; may come back empty.
    virtual void step(size_t length, const unsigned char* serverToken,
                      plat::MBuf<unsigned char>& reply) = 0;
    // Whether the context is complete and the server has proved itself.
    virtual bool established() const = 0;
  };

  class InitiatorFactory {
  public:
    virtual ~InitiatorFactory() {}
    virtual void packages(std::vector<std::string>& names) = 0;
    // Throws for an unknown name or a package that cannot be loaded.
    virtual std::unique_ptr<Initiator> create(const char* name) = 0;
  };

}

#endif
