#ifndef TESTS_SUPPORT_SSOSERVER_H
#define TESTS_SUPPORT_SSOSERVER_H

#include "tests/support/WireWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zortest {

// The acceptor's side of one security package's context.
class SsoAcceptor {
public:
  virtual ~SsoAcceptor() {}
  // One client token; out is what goes back (may be empty). False when the
  // package failed. When complete, who names the authenticated client.
  virtual bool accept(const Bytes& in, Bytes& out, bool& complete, std::string& who) = 0;
};

// The system's Kerberos acceptor over GSS-API, with the keytab that
// KRB5_KTNAME names.
std::unique_ptr<SsoAcceptor> makeGssAcceptor();

struct SsoOffer {
  std::string package;
  std::string principal; // empty: sent with flag 1, no principal
  // A hostile server's: it keeps back its last token, the one that proves
  // it to the client, says the package succeeded, and reads the client's
  // answer to that.
  bool withholdProof = false;
};

// The server's end of single sign-on, written from the protocol: the
// security types' dialogue inside the records (version byte, u32 count of
// names, fallback to user name and password), or authentication method 4
// of 5.0 (u16 count, raw names, no fallback), each item of which travels
// as one message 24.
class SsoServer {
public:
  // read: the next n bytes the client sent (method 4: of its messages 24
  // in turn); write: one item.
  using Read = std::function<bool(void* buf, size_t n)>;
  using Write = std::function<void(const Bytes& bytes)>;
  using MakeAcceptor = std::function<std::unique_ptr<SsoAcceptor>(const std::string& package)>;

  struct Result {
    bool signedOn = false;
    std::string who;     // the client the package authenticated, or the user name given
    std::string passwd;  // the fallback's password
    int refusals = 0;    // packages the client answered with 0xFFFF
    std::vector<std::string> packages;
  };

  SsoServer(Read read, Write write, bool method4);
  // version: the byte sent first (security types only); tokenParts: each
  // server token is written in this many pieces (security types only).
  // False when the client went.
  bool run(uint8_t version, const std::vector<SsoOffer>& offers, const MakeAcceptor& make,
           int tokenParts, Result& result);

private:
  bool readString8(std::string& s);
  // One offer's dialogue; false when the client went.
  bool tryOffer(const SsoOffer& offer, const MakeAcceptor& make, int tokenParts, Result& result);
  void writeToken(const Bytes& token, int parts);

  Read read_;
  Write write_;
  bool method4_;
};

} // namespace zortest

#endif
