#ifndef LIBS_SSO_TOKENDIALOGUE_H
#define LIBS_SSO_TOKENDIALOGUE_H

#include "lib1/plat/MBuf.h"
#include "libs/sso/Initiator.h"

#include <memory>

namespace rdr { class InStream; }
namespace rfb { class Connection; }

namespace sso {

  // What both forms of single sign-on keep while packages are tried: the
  // current package's initiator and the server token being read.
  class TokenDialogue {
  public:
    TokenDialogue(InitiatorFactory* factory, rfb::Connection* conn);

    // Makes the package's initiator and returns its first token. A named
    // principal must be a service on the host the user connected to, so a
    // server cannot send the user's credentials towards another host.
    // Throws plat::Exception when the package cannot start.
    void startPackage(const char* name, const char* principal, plat::MBuf<unsigned char>& token);
    void dropInitiator() { initiator.reset(); }
    // The server's word that the package succeeded; throws plat::Exception
    // unless the package's context is established, so that a server cannot
    // skip proving itself.
    void finishPackage();

    // Prepares for a server token of length bytes.
    void expectToken(size_t length);
    // Reads what is buffered of the token (each part moves the checkpoint);
    // true once the whole token is there.
    bool readToken(rdr::InStream* is);
    size_t tokenLength() const { return expected; }
    // The initiator's answer to the token read; the reader is free again
    // afterwards, also when the package fails.
    void step(plat::MBuf<unsigned char>& reply);

  private:
    InitiatorFactory* factory;
    rfb::Connection* conn;
    std::unique_ptr<Initiator> initiator;
    size_t expected;
    size_t got;
    plat::MBuf<unsigned char> token;
  };

  // Whether a Kerberos principal is the host service of host:
  // "host/HOST" with an optional realm, ignoring case.
  bool principalOnHost(const char* principal, const char* host);

}

#endif
