/*
 * Drives one security package at a time through its token exchange with the server. startPackage
 * checks a named principal against the connected host, then creates the initiator and gets its
 * first token. Each server token then goes through expectToken, readToken and step in that order,
 * with expected nonzero while one is pending. finishPackage ends the attempt and accepts it only
 * if the initiator reports an established context.
 */
#include "libs/sso/TokenDialogue.h"

#include "lib1/io/Endpoint.h"
#include "lib1/plat/Exception.h"
#include "lib1/rdr/InStream.h"
#include "libs/rfb/Connection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

namespace sso {

  namespace {
    // The host part of an endpoint text as the connection reports it.
    plat::String endpointHost(const char* endpoint) {
      // A missing or unparsable endpoint gives an empty result instead of an exception, and
      // principalOnHost treats that as no match.
      if (!endpoint || !*endpoint) return plat::String();
      plat::String host;
      int port = 0;
      try {
        io::parseEndpoint(endpoint, host, &port, 0, 0);
      } catch (plat::Exception&) {
        return plat::String();
      }
      return host.isNull() ? host : io::unbracketHost(host);
    }
  }

  bool principalOnHost(const char* principal, const char* host) {
    if (!principal || !host || !*host) return false;
    // Components are split at unescaped '/', the realm at an unescaped '@'.
    std::vector<std::string> components(1);
    for (const char* p = principal; *p && *p != '@'; p++) {
      // An escaped character joins the component as it is, so "host\/pc1" stays a single component
      // and is refused. A backslash at the very end counts as an ordinary character.
      if (*p == '\\' && p[1])
        components.back() += *++p;
      else if (*p == '/')
        components.emplace_back();
      else
        components.back() += *p;
    }
    // Only the host service: a ticket for any other service of the host is
    // not what the user agreed to hand over.
    return components.size() == 2 && strcasecmp(components[0].c_str(), "host") == 0 &&
           strcasecmp(components[1].c_str(), host) == 0;
  }

  namespace {
    // The u16 length on the wire; its top value refuses a package.
    void checkLength(const plat::MBuf<unsigned char>& token) {
      // The longest token that passes is 65534 bytes.
      if (token.length() >= 0xffff) throw plat::Exception("Security package token too long");
    }
  }

  // Neither pointer is owned, so both objects must outlive the dialogue. A null factory is
  // accepted here and reported by startPackage.
  TokenDialogue::TokenDialogue(InitiatorFactory* factory, rfb::Connection* conn)
    : factory(factory), conn(conn), expected(0), got(0) {}

  void TokenDialogue::startPackage(const char* name, const char* principal,
                                   plat::MBuf<unsigned char>& first) {
    // Dropped first, so that a refused principal or a failing create leaves no earlier package in
    // use.
    initiator.reset();
    if (principal) {
      io::Io* io = conn->getIo();
      plat::String typed = endpointHost(io ? io->peerEndpoint() : nullptr);
      plat::String resolved = endpointHost(io ? io->resolvedPeerEndpoint() : nullptr);
      // Either name is enough: if the endpoints give "pc1" and "pc1.example.com",
      // host/pc1.example.com passes on the second. Without an Io both are empty and a named
      // principal is refused.
      if (!principalOnHost(principal, typed) && !principalOnHost(principal, resolved))
        throw plat::ExceptionFmt("Principal %s is not the host service of %s", principal,
                                 typed.isNull() ? "the server's host" : typed.get());
    }
    if (!factory) throw plat::Exception("No security packages");
    initiator = factory->create(name);
    initiator->setTarget(principal, first);
    checkLength(first);
  }

  void TokenDialogue::finishPackage() {
    // Moved into a local, so the initiator is gone whether this returns or throws, and a second
    // call fails.
    std::unique_ptr<Initiator> done = std::move(initiator);
    if (!done || !done->established())
      throw plat::Exception("The server ended the security package before it proved its identity");
  }

  void TokenDialogue::expectToken(size_t length) {
    // Zero marks the idle state, so it cannot be a token's length; a second token is refused until
    // step has consumed the first.
    if (expected != 0 || length == 0) throw plat::Exception("ByteReader::init: bad len");
    expected = length;
    got = 0;
    token = plat::MBuf<unsigned char>(static_cast<int>(length), true);
  }

  bool TokenDialogue::readToken(rdr::InStream* is) {
    // Ends only with the whole token or by an exception from the stream. As got is a member, a
    // later call resumes: with 600 of 1000 bytes taken, it asks for at most 400.
    while (got < expected) {
      if (is->avail() == 0) is->check(true, 1);
      size_t n = std::min(is->avail(), expected - got);
      // readBytes may return the destination itself, which memmove allows and memcpy does not.
      memmove(token.data() + got, is->readBytes(token.data() + got, n), n);
      got += n;
      is->setCheckpoint();
    }
    return true;
  }

  void TokenDialogue::step(plat::MBuf<unsigned char>& reply) {
    size_t length = expected;
    // Cleared before anything below can throw, because expectToken refuses while expected is
    // nonzero; length keeps the size for the initiator.
    expected = 0;
    got = 0;
    if (!initiator) throw plat::Exception("No security package is being tried");
    initiator->step(length, token.data(), reply);
    checkLength(reply);
  }

}
