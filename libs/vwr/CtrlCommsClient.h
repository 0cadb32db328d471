#ifndef LIBS_VWR_CTRLCOMMSCLIENT_H
#define LIBS_VWR_CTRLCOMMSCLIENT_H

#include "lib1/io/MsgIpc.h"

#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace vwr {

  // The sending end of a viewer's control channel. Writes block, each for
  // at most timeoutMs, and nothing is ever read after the greeting.
  class CtrlCommsClient {
  public:
    enum { timeoutMs = 5000 };

    CtrlCommsClient();
    virtual ~CtrlCommsClient();
    CtrlCommsClient(const CtrlCommsClient&) = delete;
    CtrlCommsClient& operator=(const CtrlCommsClient&) = delete;

    // Connects to the control socket at path, requires the viewer's
    // greeting and that the viewer runs as expectedUid. Throws the
    // connection's error, "Application version mismatch" or
    // "credTransferCheck(): uid mismatch"; then nothing has been sent.
    void connect(io::MsgIpc::Callback* callback, const char* path, uid_t expectedUid);

    // A failed write throws after closing the channel, which tells the
    // callback; later messages are dropped.
    void sendPointer(int x, int y, int buttonMask);
    // Any down other than false is sent as 1.
    void sendKey(bool down, uint32_t keysym);

  private:
    template <class WriteFields> void send(const char* name, WriteFields writeFields);

    std::unique_ptr<io::MsgIpc> channel;
  };

}

#endif
