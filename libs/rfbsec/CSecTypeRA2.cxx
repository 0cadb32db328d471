/*
 * Builds the RA2 variant that logs in with user name and password, by running a nested
 * CSecTypeUserPasswd as the step after the key exchange. One factory serves a whole set of type
 * numbers.
 */
#include "libs/rfbsec/CSecTypeRA2.h"

#include "libs/rfb/SecTypes.h"

namespace rfbsec {

  CSecTypeRA2::CSecTypeRA2(int id, rfb::Connection* conn, UserPasswdPrompt* prompt,
                           crypto::RsaPrivateKeyGetter* keyGetter, rfb::SecVerifier* verifier)
    : CSecTypeRA2Base(id, conn, keyGetter, verifier), userPasswd(id, conn, prompt) {}

  CSecTypeRA2Factory::CSecTypeRA2Factory(CSecTypeFactoryMgr* manager, UserPasswdPrompt* prompt,
                                         crypto::RsaPrivateKeyGetter* keyGetter,
                                         rfb::SecVerifier* verifier)
    : CSecTypeFactory(manager, 0), prompt(prompt), keyGetter(keyGetter), verifier(verifier) {
    // Thrown before the loop below, so a factory without a verifier registers none of the group
    // numbers.
    if (!verifier) throw rfb::BadIdException("RA2 needs an identity check for the server");
    if (!manager) return;
    // Each group's list ends with a 0, which stops the inner loop.
    for (const char* group : {"RA2", "RA2ne"})
      for (const uint32_t* id = rfb::secTypeGroup(group); *id; id++)
        manager->registerFactory(static_cast<int>(*id), this);
  }

  std::unique_ptr<rfb::CSecType> CSecTypeRA2Factory::create(int type, rfb::Connection* conn) {
    return std::unique_ptr<rfb::CSecType>(
      new CSecTypeRA2(type, conn, prompt, keyGetter, verifier));
  }

}
