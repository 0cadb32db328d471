/*
 * Ties the factory for security type None to the session's security type registry and gives it the
 * session's verifier.
 */
#include "libs/cmisc/CModuleSecurityNone.h"

#include "lib1/plat/LogWriter.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CModuleSecurityNone");
  }

  CModuleSecurityNone::CModuleSecurityNone(vwr::CSession* session, rfb::SecVerifier* verifier)
    : vwr::CModule(session), factory(&session->secTypeFactories, verifier) {}

}
