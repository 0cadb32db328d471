#ifndef LIBS_VWR_CTRLCOMMSCLIENTHELPER_H
#define LIBS_VWR_CTRLCOMMSCLIENTHELPER_H

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/MsgIpc.h"
#include "lib1/plat/String.h"
#include "libs/vwr/CtrlCommsClient.h"

#include <sys/types.h>

namespace vwr {

  // A control-channel client for a thread that has no dispatcher of its
  // own, such as the command line: connected and checked on construction
  // (which throws as CtrlCommsClient::connect does).
  class CtrlCommsClientHelper : public io::MsgIpc::Callback {
  public:
    CtrlCommsClientHelper(const char* path, uid_t expectedUid);
    ~CtrlCommsClientHelper() override;

    void msgIpcClosed(io::MsgIpc* ipc) override;

    // "Communications failure with Zor Viewer" once the channel has closed.
    plat::String failureText;
    // The thread's dispatcher while the helper lives, made before the
    // client's connection needs one.
    io::FdSelectManager dispatcher;
    CtrlCommsClient client;
    bool failed;
  };

}

#endif
