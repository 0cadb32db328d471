/*
 * Decodes the cut text, close, sync and extension messages and hands the results to the
 * Connection. A reader names the next step through gotoState, and a null step ends the message.
 * Cut text takes two steps, the header and then either the body or a skip, with cutTextLength,
 * cutTextLeft and byteReader carrying its progress between runs.
 */
#include "libs/rfb/Proto.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/ProtocolError.h"

#include <climits>

namespace rfb {

  static plat::LogWriter vlog("Proto");

  plat::IntParameter maxCutTextParam(
    "MaxCutText", "Maximum length of incoming clipboard text", 262144, false, nullptr, 1,
    INT_MAX);

  Proto::Proto(Connection* conn, rdr::InStream* is)
    : conn(conn), is(is), msgType(-1), maxCutText(maxCutTextParam), cutTextLeft(0),
      cutTextLength(0) {}

  Proto::~Proto() {}

  bool Proto::readServerCutText() {
    is->skip(3);
    uint32_t length = is->readU32();
    // Past this check the length fits an int, which the cast for byteReader relies on.
    if (length & 0x80000000) throw ProtocolError("CutText too long");
    if (length > static_cast<uint32_t>(maxCutText)) {
      vlog.info("Clipboard text exceeds MaxCutText parameter");
      cutTextLeft = length;
      gotoState(step(&Proto::skipCutText));
    } else {
      cutTextLength = length;
      byteReader.init(is, static_cast<int>(length), nullptr);
      gotoState(step(&Proto::readCutTextBody));
    }
    return true;
  }

  bool Proto::readCutTextBody() {
    const char* bytes = reinterpret_cast<const char*>(byteReader.read(is));
    int length = static_cast<int>(cutTextLength);
    const char* text = conn->cutTextFromWire(&length, bytes);
    conn->serverCutText(length, text);
    byteReader.reset();
    gotoState(nullptr);
    return true;
  }

  bool Proto::skipCutText() {
    while (cutTextLeft > 0) {
      cutTextLeft -= static_cast<uint32_t>(is->skipSome(cutTextLeft, true));
      // cutTextLeft has already been lowered, so the checkpoint must follow each piece or a rerun
      // would count the same bytes twice.
      is->setCheckpoint();
    }
    // Nothing is delivered: an empty text would replace the user's own.
    gotoState(nullptr);
    return true;
  }

  bool Proto::readClose() {
    plat::String text = conn->readString(is);
    int flag1 = is->readU8();
    int flag2 = flag1;
    plat::String type;
    // The second flag and the type name are optional: a single flag byte of 1 with nothing after
    // it sets both flags, and the reason becomes 16 | 1 | 2 = 19.
    if (!is->atEnd()) {
      flag2 = is->readU8();
      if (!is->atEnd()) type = conn->readString(is);
    }
    int reason = 16 | (flag1 ? 1 : 0) | (flag2 ? 2 : 0);
    ConnClose close(text, type.isNull() ? "" : type.get(), reason, text);
    gotoState(nullptr);
    conn->closeByPeer(close);
    return true;
  }

  bool Proto::readSync() {
    uint32_t id = is->readU32();
    bool reply = is->readU8() != 0;
    gotoState(nullptr);
    conn->handleSync(id, reply);
    return true;
  }

  bool Proto::readExtEnable() {
    plat::String name = conn->readString(is);
    bool on = is->readU8() != 0;
    gotoState(nullptr);
    conn->peerExtensionEnabled(name, on);
    return true;
  }

  bool Proto::readExtMsg() {
    // A rerun finds the name already set and goes straight on with the body. It is cleared once
    // the body is complete, so that the next message reads its own.
    if (extMsgName.isNull()) {
      extMsgName = conn->readString(is);
      is->setCheckpoint();
    }
    if (!conn->readExtensionMsg(extMsgName, is)) return false;
    extMsgName = plat::String();
    gotoState(nullptr);
    return true;
  }

}
