/*
 * Decides which incoming connections reach the downstream acceptor. setRules turns the text into a
 * list that ends in a catch-all, check returns the action of the first rule matching a host, and
 * ioConnected applies it to the peer of each new connection. Errors while parsing or matching lead
 * to rejection.
 */
#include "lib1/io/TcpFilter.h"

#include "lib1/io/Io.h"
#include "lib1/io/TcpIo.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("TcpFilter");

  // A character's position is its Action value, so both arrays must keep the order of the enum:
  // "?" is at index 2, which is Query.
  const char actionChars[] = "+-?";
  const char* const actionNames[] = {"ACCEPT", "REJECT", "QUERY"};

  io::TcpFilter::Rule parseRule(const char* item) {
    // The empty item is tested first because strchr also finds the terminating zero, which would
    // give action 3.
    const char* found = item[0] ? strchr(actionChars, item[0]) : nullptr;
    if (!found) throw plat::Exception("Invalid IP filter action");
    io::TcpFilter::Rule rule;
    rule.action = static_cast<int>(found - actionChars);
    rule.mask = io::NetMask(item + 1);
    return rule;
  }

  io::TcpFilter::Rule rejectAll() {
    io::TcpFilter::Rule rule;
    rule.action = io::TcpFilter::Reject;
    return rule;
  }

}

namespace io {

  TcpFilter::TcpFilter(const char* text, bool acceptNonTcp_) : acceptNonTcp(acceptNonTcp_) {
    setRules(text);
  }

  void TcpFilter::setRules(const char* text) {
    rules.clear();
    plat::String copy(text ? text : "");
    char* cursor = copy.buf();
    while (char* raw = plat::strSplit(cursor, ',')) {
      plat::String item(raw);
      plat::trimLeft(item);
      plat::trimRight(item);
      if (!*item.get()) continue;
      try {
        rules.push_back(parseRule(item));
      } catch (plat::Exception& e) {
        vlog.error("Ignoring bad IP filter '%s'", item.get());
        vlog.error("IP filter not usable (%s): rejecting every connection", e.str());
        rules.clear();
        break;
      }
      // Rules after a catch-all could never be reached, so parsing stops here.
      if (rules.back().mask.matchesAll()) break;
    }
    // This also covers empty text and the cleared list after a bad item: a good rule followed by
    // "x" leaves just this reject.
    if (rules.empty() || !rules.back().mask.matchesAll()) rules.push_back(rejectAll());
  }

  plat::String TcpFilter::toString() const {
    plat::DString out;
    for (const Rule& r : rules) {
      if (!out.empty()) out.append(",");
      out.appendChars(actionChars[r.action], 1);
      plat::String mask = r.mask.toString();
      out.append(mask.isNull() ? "" : mask.get());
    }
    return plat::String(out.str());
  }

  bool TcpFilter::acceptsAll() const {
    return !rules.empty() && rules.front().action == Accept && rules.front().mask.matchesAll();
  }

  int TcpFilter::check(const char* host) const {
    try {
      for (const Rule& r : rules) {
        if (!r.mask.matches(host)) continue;
        vlog.debug("%s %s", actionNames[r.action], host);
        return r.action;
      }
    } catch (plat::Exception& e) {
      vlog.error("%s %s", e.str(), host);
    }
    return Reject;
  }

  void TcpFilter::ioConnected(Io* io) {
    TcpIo* tcp = io->asTcpIo();
    if (!tcp) {
      if (acceptNonTcp && downstream)
        downstream->ioConnected(io);
      else
        io->shutdown(false, false);
      return;
    }
    // With a leading accept-all rule the peer is not looked up, so IPv6 peers pass too; under
    // other rules only IPv4 peers get as far as check.
    if (acceptsAll()) {
      downstream->ioConnected(io);
      return;
    }
    int action;
    try {
      const IpInfo& peer = tcp->peerInfo();
      if (peer.family() != AF_INET) {
        io->shutdown(false, false);
        return;
      }
      action = check(peer.hostText());
    } catch (plat::Exception& e) {
      vlog.debug("ioConnected: %s", e.str());
      io->shutdown(false, false);
      return;
    }
    if (action == Reject) {
      io->shutdown(false, false);
      return;
    }
    // A queried connection is still passed on; the flag leaves the decision to whoever receives
    // it.
    if (action == Query) io->flags.insert("requiresQuery");
    downstream->ioConnected(io);
  }

}
