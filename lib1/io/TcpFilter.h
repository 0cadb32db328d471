#ifndef LIB1_IO_TCPFILTER_H
#define LIB1_IO_TCPFILTER_H

#include "lib1/io/IoAcceptor.h"
#include "lib1/io/NetMask.h"
#include "lib1/plat/String.h"

#include <vector>

namespace io {

  // Passes incoming connections on, drops them or marks them
  // "requiresQuery" by the first rule whose network holds the peer. Rules
  // are "+" (accept), "-" (reject) or "?" (query) and a network, separated
  // by commas; they always end with a catch-all.
  class TcpFilter : public IoAcceptor {
  public:
    enum Action { Accept = 0, Reject = 1, Query = 2 };

    struct Rule {
      int action;
      NetMask mask;
    };

    TcpFilter(const char* rules, bool acceptNonTcp);

    // A bad item makes the whole filter reject everything: dropping one
    // rule could turn a reject into an accept.
    void setRules(const char* text);
    plat::String toString() const;
    bool acceptsAll() const;
    // For a numeric host text.
    int check(const char* host) const;

    void setDownstream(IoAcceptor* a) { downstream = a; }
    void ioConnected(Io* io) override;

    const std::vector<Rule>& getRules() const { return rules; }

  private:
    std::vector<Rule> rules;
    IoAcceptor* downstream = nullptr;
    bool acceptNonTcp;
  };

}

#endif
