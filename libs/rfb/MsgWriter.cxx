/*
 * Encodes message types 17 to 20 between the subclass's startMsg and endMsg; only the extension
 * message is left open, for the caller to fill and end.
 */
#include "libs/rfb/MsgWriter.h"

#include "lib1/rdr/OutStream.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfb/Connection.h"

#include <algorithm>
#include <cstring>

namespace rfb {

  void MsgWriter::writeExtensionEnable(const char* name, bool on) {
    startMsg(17);
    conn->writeString(os, name);
    os->writeU8(on ? 1 : 0);
    endMsg(true);
  }

  rdr::OutStream* MsgWriter::beginExtensionMsg(const char* name) {
    startMsg(18);
    conn->writeString(os, name);
    return os;
  }

  int MsgWriter::extensionSpace(const char* name) {
    // The overhead is the name, counted up to 255 bytes, plus 3: a five-letter name with 100 bytes
    // free leaves 92. A negative result becomes 0.
    int overhead = static_cast<int>(std::min<size_t>(strlen(name ? name : ""), 255)) + 3;
    return std::max(os->spaceAvailable() - overhead, 0);
  }

  void MsgWriter::writeClose(const ConnClose& reason) {
    startMsg(19);
    conn->writeString(os, reason.message);
    os->writeU8(reason.reason & 1 ? 1 : 0);
    os->writeU8(reason.reason & 2 ? 1 : 0);
    conn->writeString(os, reason.typeName());
    endMsg(true);
  }

  void MsgWriter::writeSync(uint32_t id, bool reply) {
    startMsg(20);
    os->writeU32(id);
    os->writeU8(reply ? 1 : 0);
    endMsg(true);
  }

  void MsgWriter::flush() {
    os->flush();
  }

}
