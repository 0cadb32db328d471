/*
 * Ties a control channel listener to the session's lifetime: created with the module on the
 * session's ctrlComms, destroyed with it.
 */
#include "libs/cmisc/CModuleCtrlComms.h"

#include "libs/vwr/CSession.h"
#include "libs/vwr/CtrlCommsListener.h"

namespace cmisc {

  CModuleCtrlComms::CModuleCtrlComms(vwr::CSession* session)
    : vwr::CModule(session), listener(new vwr::CtrlCommsListener(&session->ctrlComms)) {}

  // The listener unlinks the socket as it goes.
  CModuleCtrlComms::~CModuleCtrlComms() {}

  bool CModuleCtrlComms::isListening() const { return listener->isListening(); }

}
