/*
 * Negotiates single sign-on as an authentication method, with the tokens carried in message 24.
 * start() sends the package names, then each processMsg() call runs the current state: trying()
 * takes the server's choice of package and sends a first token, and processToken() exchanges
 * further tokens. A package that fails on either side leads back to trying(), and success or an
 * empty package name ends the method through finish().
 */
#include "libs/sso/CAuthSSO.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/AuthMethods.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfbsec/CAuthUserPasswd.h"

#include <vector>

namespace sso {

  namespace {
    plat::LogWriter vlog("CAuthSSO");
    const int msgAuthData = 24;
    const unsigned packageFailed = 0xffff;
  }

  CAuthSSO::CAuthSSO(rfb::CConnection* conn, InitiatorFactory* factory)
    : CAuth(rfb::authMethodGssApi, conn), factory(factory), dialogue(factory, conn),
      state(nullptr) {}

  void CAuthSSO::start(rdr::InStream&) {
    std::vector<std::string> names;
    if (factory) factory->packages(names);
    rfb::CMsgWriter* w = writer();
    w->startMsg(msgAuthData);
    rdr::OutStream* os = w->outStream();
    os->writeU16(static_cast<uint16_t>(names.size()));
    for (const std::string& name : names) os->writeString8(name.c_str());
    w->endMsg(true);
    vlog.debug("Wrote %d package(s)", static_cast<int>(names.size()));
    state = &CAuthSSO::trying;
  }

  bool CAuthSSO::processMsg() {
    // state is null before start() and after finish(), so a message at either time is a fatal
    // error.
    if (!state) plat::fatalError(plat::AssertionFail("stateFn", __FILE__, __LINE__));
    try {
      if (!(this->*state)()) return false;
    } catch (rdr::BlockException&) {
      return false;
    }
    is->setCheckpoint();
    return true;
  }

  bool CAuthSSO::trying() {
    // All reads come before the package is started, so a message that runs short can be read again
    // from its beginning without side effects.
    plat::String name = plat::String::adopt(is->readString8());
    if (!*name.get()) {
      finish();
      return true;
    }
    plat::String principal;
    // A zero byte means that a principal follows; with another value it stays null.
    if (is->readU8() == 0) principal = plat::String::adopt(is->readString8());
    vlog.debug("Read principal: %s", principal.isNull() ? "(null)" : principal.get());
    vlog.debug("Trying: %s", name.get());
    plat::MBuf<unsigned char> first;
    try {
      dialogue.startPackage(name, principal, first);
    } catch (plat::Exception& e) {
      return retry(e);
    }
    // Sent outside the try block, so an error in sending is not taken for a failed package.
    send(&first);
    state = &CAuthSSO::processToken;
    return true;
  }

  bool CAuthSSO::processToken() {
    vlog.debug("Process token");
    // A nonzero length means an earlier call read it and then ran short in the token's bytes. The
    // checkpoint below keeps the length from being read twice.
    if (dialogue.tokenLength() == 0) {
      unsigned n = is->readU16();
      // The server has given the package up itself, so no refusal goes back, unlike in retry().
      if (n == packageFailed) {
        state = &CAuthSSO::trying;
        return true;
      }
      // Zero is the server's success, but finishPackage() can still object, and then the package
      // is refused after all.
      if (n == 0) {
        try {
          dialogue.finishPackage();
        } catch (plat::Exception& e) {
          return retry(e);
        }
        finish();
        return true;
      }
      dialogue.expectToken(n);
      is->setCheckpoint();
    }
    dialogue.readToken(is);
    vlog.debug("Read %d-byte token", static_cast<int>(dialogue.tokenLength()));
    plat::MBuf<unsigned char> reply;
    try {
      dialogue.step(reply);
    } catch (plat::Exception& e) {
      return retry(e);
    }
    if (!reply.empty()) send(&reply);
    return true;
  }

  bool CAuthSSO::retry(const plat::Exception& e) {
    vlog.info("Retrying: %s", e.str());
    send(nullptr);
    state = &CAuthSSO::trying;
    return true;
  }

  void CAuthSSO::finish() {
    dialogue.dropInitiator();
    state = nullptr;
    complete();
  }

  void CAuthSSO::send(const plat::MBuf<unsigned char>* token) {
    rfb::CMsgWriter* w = writer();
    // A refusal carries no token, so it does not need the protected connection.
    if (token) {
      // A token can be replayed or read on the way like a password.
      rfbsec::requireOutgoingProtected(conn);
      vlog.debug("Send %d-byte token", token->length());
    }
    w->startMsg(msgAuthData);
    rdr::OutStream* os = w->outStream();
    os->writeU16(static_cast<uint16_t>(token ? token->length() : packageFailed));
    if (token) os->writeBytes(token->data(), static_cast<size_t>(token->length()));
    w->endMsg(true);
  }

  CAuthSSOFactory::CAuthSSOFactory(rfbsec::CAuthFactoryMgr* manager, InitiatorFactory* factory)
    : CAuthFactory(manager, rfb::authMethodGssApi), factory(factory) {}

  void CAuthSSOFactory::offer() {
    if (manager) manager->registerFactory(rfb::authMethodGssApi, this);
  }

  void CAuthSSOFactory::withdraw() {
    if (manager) manager->removeFactory(this);
  }

  // The cast is unchecked: conn must really be a CConnection.
  rfb::CAuth* CAuthSSOFactory::create(int, rfb::Connection* conn) {
    return new CAuthSSO(static_cast<rfb::CConnection*>(conn), factory);
  }

}
