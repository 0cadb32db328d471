/*
 * Performs single sign-on over the connection once the RA2 exchange has set up its records.
 * channelReady() drives a chain of states: version() agrees on the protocol and lists the
 * packages, package() starts the one the server names, and tokenLength() and token() alternate
 * until the server reports success or failure. A failure on either side returns to package(), and
 * an empty package name switches to user name and password. The factory at the end registers the
 * type numbers and creates these objects.
 */
#include "libs/sso/CSecTypeSSO.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/SecTypes.h"
#include "libs/rfb/SecVerifier.h"

namespace sso {

  namespace {
    plat::LogWriter vlog("CSecTypeSSO");
    const int myVersion = 1;
    const unsigned packageFailed = 0xffff;
  }

  CSecTypeSSO::CSecTypeSSO(int id, rfb::Connection* conn, InitiatorFactory* factory,
                           rfbsec::UserPasswdPrompt* prompt,
                           crypto::RsaPrivateKeyGetter* keyGetter, rfb::SecVerifier* verifier)
    : CSecTypeRA2Base(id, conn, keyGetter, verifier), state(nullptr), dialogue(factory, conn),
      factory(factory), userPasswd(id, conn, prompt, false), fallbackLogged(false) {}

  // Runs states until one needs more input or the last is done. state is null both before the
  // first step and after the last, so a call after true was returned would begin again at
  // version().
  bool CSecTypeSSO::channelReady() {
    if (!state) {
      vlog.debug("RA2 setup complete");
      state = &CSecTypeSSO::version;
    }
    for (;;) {
      rdr::InStream* is = conn->getInStream();
      if (!(this->*state)()) return false;
      if (!state) return true;
      is->setCheckpoint();
    }
  }

  bool CSecTypeSSO::version() {
    int server = conn->getInStream()->readU8();
    // Takes the lower of the two versions: a server at 3 gives 1 and goes on, a server at 0 gives
    // 0 and is refused below.
    int used = server < 2 ? server : myVersion;
    vlog.debug("SSO server version %d, my version %d, using %d", server, myVersion, used);
    if (used != myVersion) throw plat::ExceptionFmt("Unsupported SSO version %d", used);
    std::vector<std::string> names;
    if (factory) factory->packages(names);
    rdr::OutStream* os = conn->getOutStream();
    os->writeU8(myVersion);
    // The count has 32 bits here, against 16 in CAuthSSO; without a factory it is zero and no
    // names follow.
    os->writeU32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) conn->writeString(os, name.c_str());
    os->flush();
    vlog.debug("SSO wrote %lu packages", static_cast<unsigned long>(names.size()));
    state = &CSecTypeSSO::package;
    return true;
  }

  bool CSecTypeSSO::package() {
    rdr::InStream* is = conn->getInStream();
    plat::String name = conn->readString(is);
    // An empty name means the server has no further package to try. Here that leads to the
    // password fallback, whereas CAuthSSO ends the method.
    if (!*name.get()) {
      dialogue.dropInitiator();
      state = &CSecTypeSSO::credentials;
      return true;
    }
    plat::String principal;
    if (is->readU8() == 0) {
      principal = conn->readString(is);
      vlog.debug("Read principal: %s", principal.get());
    }
    vlog.debug("SSO trying: %s", name.get());
    plat::MBuf<unsigned char> first;
    try {
      dialogue.startPackage(name, principal, first);
    } catch (plat::Exception& e) {
      vlog.error("SSO retrying: %s", e.str());
      // The state is still package, so the next pass reads another name.
      refusePackage();
      return true;
    }
    writeToken("token", first);
    state = &CSecTypeSSO::tokenLength;
    return true;
  }

  // The length has a state of its own so that channelReady() sets a checkpoint behind it. If
  // token() then runs short, it resumes with the token's bytes and does not take them for a
  // length.
  bool CSecTypeSSO::tokenLength() {
    unsigned n = conn->getInStream()->readU16();
    if (n == 0) {
      try {
        dialogue.finishPackage();
      } catch (plat::Exception& e) {
        return retryPackage(e);
      }
      // Ends the loop in channelReady(), which then returns true.
      state = nullptr;
    } else if (n == packageFailed) {
      // The failure came from the server, so no refusal is written back.
      state = &CSecTypeSSO::package;
    } else {
      dialogue.expectToken(n);
      state = &CSecTypeSSO::token;
    }
    return true;
  }

  bool CSecTypeSSO::token() {
    dialogue.readToken(conn->getInStream());
    vlog.debug("SSO token complete");
    plat::MBuf<unsigned char> reply;
    try {
      dialogue.step(reply);
    } catch (plat::Exception& e) {
      return retryPackage(e);
    }
    // With no reply to give, nothing is written, not even a zero length, and the server's next
    // length is awaited.
    if (!reply.empty()) writeToken("reply", reply);
    state = &CSecTypeSSO::tokenLength;
    return true;
  }

  bool CSecTypeSSO::credentials() {
    if (!fallbackLogged) {
      fallbackLogged = true;
      vlog.info("fetching username & password");
    }
    // Returns false as long as the credentials are not through, and is entered again later;
    // fallbackLogged keeps the log line to one.
    if (!userPasswd.processMsg()) return false;
    state = nullptr;
    return true;
  }

  void CSecTypeSSO::writeToken(const char* what, const plat::MBuf<unsigned char>& bytes) {
    vlog.debug("SSO send %d-byte %s", bytes.length(), what);
    rdr::OutStream* os = conn->getOutStream();
    os->writeU16(static_cast<uint16_t>(bytes.length()));
    os->writeBytes(bytes.data(), static_cast<size_t>(bytes.length()));
    os->flush();
  }

  bool CSecTypeSSO::retryPackage(const plat::Exception& e) {
    vlog.info("SSO retrying: %s", e.str());
    refusePackage();
    state = &CSecTypeSSO::package;
    return true;
  }

  // Stands where a token's length would, with no bytes after it.
  void CSecTypeSSO::refusePackage() {
    rdr::OutStream* os = conn->getOutStream();
    os->writeU16(packageFailed);
    os->flush();
  }

  CSecTypeSSOFactory::CSecTypeSSOFactory(rfbsec::CSecTypeFactoryMgr* manager,
                                         InitiatorFactory* factory,
                                         rfbsec::UserPasswdPrompt* prompt,
                                         crypto::RsaPrivateKeyGetter* keyGetter,
                                         rfb::SecVerifier* verifier)
    : CSecTypeFactory(manager, 0), factory(factory), prompt(prompt), keyGetter(keyGetter),
      verifier(verifier) {
    // Checked before offer(), so a factory without a verifier never registers.
    if (!verifier) throw rfb::BadIdException("Single sign-on needs an identity check for the server");
    offer();
  }

  void CSecTypeSSOFactory::offer() {
    if (!manager) return;
    for (const char* group : {"SSO", "SSOne"})
      for (const uint32_t* id = rfb::secTypeGroup(group); *id; id++)
        manager->registerFactory(static_cast<int>(*id), this);
  }

  void CSecTypeSSOFactory::withdraw() {
    if (manager) manager->removeFactory(this);
  }

  // The new object works with the same raw pointers as the factory, and uses the initiator factory
  // as late as version(), so that must still exist then.
  std::unique_ptr<rfb::CSecType> CSecTypeSSOFactory::create(int type, rfb::Connection* conn) {
    return std::unique_ptr<rfb::CSecType>(
      new CSecTypeSSO(type, conn, factory, prompt, keyGetter, verifier));
  }

}
