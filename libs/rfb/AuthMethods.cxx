#include "libs/rfb/AuthMethods.h"

#include "lib1/plat/LogWriter.h"

#include <cstdio>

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

  char unknownName[48];

}

namespace rfb {

  const char* authMethodName(int id) {
    for (const AuthMethod& m : methods)
      if (m.id == id) return m.name;
    snprintf(unknownName, sizeof(unknownName), "[unknown authMethod %d]", id);
    return unknownName;
  }

}
