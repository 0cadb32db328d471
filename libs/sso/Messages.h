#ifndef LIBS_SSO_MESSAGES_H
#define LIBS_SSO_MESSAGES_H

namespace sso {

  // Adds the single-sign-on texts; effective once.
  void initMessages();

}

#endif
