/*
 * Turns an authentication method number into text, from a fixed table or, for a number not listed
 * there, from a shared formatter. Table names are literals and stay valid; text for an unknown
 * number must be used or copied before the next such lookup.
 */
#include "libs/rfb/AuthMethods.h"

#include "lib1/plat/LogWriter.h"
#include "libs/rfb/IdTable.h"

static plat::LogWriter vlog("AuthMethods");

namespace {

  struct AuthMethod { int id; const char* name; };

  // SingleSignOn shares its number with GssApi; lookups by number find
  // GssApi first.
  const AuthMethod methods[] = {
    {rfb::authMethodUserPasswd, "UserPasswd"},
    {rfb::authMethodKeyboardInteractive, "KeyboardInteractive"},
    {rfb::authMethodRsaKey, "RsaKey"},
    {rfb::authMethodGssApi, "GssApi"},
    {rfb::authMethodSingleSignOn, "SingleSignOn"},
  };

  rfb::UnknownIdText unknownAuthMethod("[unknown authMethod %d]");

}

namespace rfb {

  const char* authMethodName(int id) {
    const AuthMethod* m = findId(methods, id);
    // For example, 3 gives "RsaKey", while 9 matches no row and gives "[unknown authMethod 9]".
    return m ? m->name : unknownAuthMethod(id);
  }

}
