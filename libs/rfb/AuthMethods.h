#ifndef LIBS_RFB_AUTHMETHODS_H
#define LIBS_RFB_AUTHMETHODS_H

namespace rfb {

  enum AuthMethodId {
    authMethodUserPasswd = 1,
    authMethodKeyboardInteractive = 2,
    authMethodRsaKey = 3,
    authMethodGssApi = 4,
    authMethodSingleSignOn = 4
  };

  // The table name (4 is "GssApi"), or "[unknown authMethod %d]" in a
  // buffer that the next unknown lookup overwrites.
  const char* authMethodName(int id);

}

#endif
