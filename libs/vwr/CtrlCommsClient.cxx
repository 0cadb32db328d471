/*
 * Connects to a viewer's control socket and sends it pointer and key messages. The greeting and
 * the user are checked before the channel receives the connection, so no message can go out to a
 * peer that failed either check. The field order in the send methods must match what
 * CtrlComms::readMsg reads.
 */
#include "libs/vwr/CtrlCommsClient.h"

#include "lib1/os/UnixIo.h"
#include "libs/vwr/CtrlComms.h"

namespace vwr {

  CtrlCommsClient::CtrlCommsClient() {}

  CtrlCommsClient::~CtrlCommsClient() {}

  void CtrlCommsClient::connect(io::MsgIpc::Callback* callback, const char* path, uid_t expectedUid) {
    // Blocking, so that every message is out before the caller goes on:
    // the command-line client ends its process right after the last one.
    channel.reset(new io::MsgIpc(callback, "CtrlCommsClient", true, true));
    // The unique_ptr frees the connection if the greeting or the user check throws.
    std::unique_ptr<os::UnixIo> io(new os::UnixIo(path, -1));
    // Set before the greeting is read, so the limit already holds for that first wait.
    io->setTimeout(timeoutMs);
    if (io->inStream->readU32() != CtrlComms::greeting)
      throw plat::Exception("Application version mismatch");
    // The order matches the listener, which writes the greeting first and its credentials after
    // it.
    io->credTransferCheck(expectedUid);
    channel->ioConnected(io.release());
  }

  // Frames one message: writeFields adds the fields between startMessage and endMsg. If a write
  // fails, part of a frame may already be out, so the channel is closed before the exception goes
  // on to the caller.
  template <class WriteFields>
  void CtrlCommsClient::send(const char* name, WriteFields writeFields) {
    if (!channel) throw plat::Exception("CtrlCommsClient: not connected");
    try {
      rdr::FramedOutStream* out = channel->startMessage(name);
      writeFields(out);
      out->endMsg(true);
    } catch (plat::Exception&) {
      channel->reset(true);
      throw;
    }
  }

  // Negative coordinates travel unchanged as signed values, and the receiver resolves them against
  // its desktop size. Only the low eight bits of the mask are sent, so 0x101 arrives as 1.
  void CtrlCommsClient::sendPointer(int x, int y, int buttonMask) {
    send("pointer", [&](rdr::OutStream* out) {
      out->writeS32(x);
      out->writeS32(y);
      out->writeU8(static_cast<uint8_t>(buttonMask));
    });
  }

  void CtrlCommsClient::sendKey(bool down, uint32_t keysym) {
    send("key", [&](rdr::OutStream* out) {
      out->writeU8(down ? 1 : 0);
      out->writeU32(keysym);
    });
  }

}
