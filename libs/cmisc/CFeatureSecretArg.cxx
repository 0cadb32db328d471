/*
 * Spots the command line word that carries a secret and blanks it once it has been handled.
 * handleArg just notes the word's place in pending and returns false, so the word still goes on to
 * be parsed as an option; argHandled then overwrites it. The subclasses supply the parameter to
 * watch for and build their modules from the shared services.
 */
#include "libs/cmisc/CFeatureSecretArg.h"

#include "libs/cmisc/CModuleSecurity.h"

#include <cstring>
#include <strings.h>

namespace cmisc {

  CFeatureSecretArg::CFeatureSecretArg(const char* name, vwr::CFeatureMgr* manager,
                                       plat::ConfigParameter* secret,
                                       const SecurityServices& services)
    : CFeatureSecurity(name, manager, services), secret(secret) {}

  bool CFeatureSecretArg::handleArg(const char* const*& cursor) {
    // The option forms: "[-|--]name=value" in one word, "-name value" in two.
    const char* word = *cursor;
    const char* name = secret->getName();
    size_t length = strlen(name);
    // Forgets a word noted earlier that was never reported as handled.
    pending = nullptr;
    // For a parameter named "abc", "--ABC=1" leaves n at "ABC=1", and n[3] is the '='. A full
    // match of the name comes first, so n[length] is within the word.
    const char* n = word[0] == '-' ? word + (word[1] == '-' ? 2 : 1) : word;
    if (strncasecmp(n, name, length) == 0 && n[length] == '=')
      pending = cursor;
    else if (word[0] == '-' && strcasecmp(word + 1, name) == 0 && cursor[1])
      pending = cursor + 1;
    return false;
  }

  void CFeatureSecretArg::argHandled(const char* const* cursor) {
    // Compares places in the list, not texts, so an equal word elsewhere is left alone.
    if (cursor != pending)
      return;
    pending = nullptr;
    // The argument area belongs to the process and is writable; only the
    // pointers were handed on as const.
    char* word = const_cast<char*>(*cursor);
    // The whole word goes, name included, and its length stays: "-abc=1" becomes six dots.
    memset(word, '.', strlen(word));
  }

  CFeatureSecurityTicket::CFeatureSecurityTicket(vwr::CFeatureMgr* manager,
                                                 const SecurityServices& services)
    : CFeatureSecretArg("SecurityTicket", manager, &rfbsec::ticket, services) {}

  void CFeatureSecurityTicket::createModule(vwr::CSession* session) {
    addModule(new CModuleSecurityTicket(session, services.keyGetter(session),
                                        services.verifier(session)),
              true);
  }

  CFeatureSecurityS3::CFeatureSecurityS3(vwr::CFeatureMgr* manager,
                                         const SecurityServices& services)
    : CFeatureSecretArg("SecurityS3", manager, &rfbsec::s3, services) {}

  void CFeatureSecurityS3::createModule(vwr::CSession* session) {
    addModule(new CModuleSecurityS3(session, services.verifier(session)), true);
  }

}
