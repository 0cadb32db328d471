/*
 * Gives a thread a dispatcher and a connected control client, and records the closing of the
 * channel as a flag and a text.
 */
#include "libs/vwr/CtrlCommsClientHelper.h"

namespace vwr {

  CtrlCommsClientHelper::CtrlCommsClientHelper(const char* path, uid_t expectedUid)
    : dispatcher(false), failed(false) {
    // Called from the body, when all members are initialised, so a close reported during connect
    // is not overwritten by failed(false).
    client.connect(this, path, expectedUid);
  }

  CtrlCommsClientHelper::~CtrlCommsClientHelper() {}

  void CtrlCommsClientHelper::msgIpcClosed(io::MsgIpc*) {
    failed = true;
    failureText = plat::String("Communications failure with Zor Viewer");
  }

}
