#ifndef TESTS_SUPPORT_CLIENTMESSAGE_H
#define TESTS_SUPPORT_CLIENTMESSAGE_H

#include "tests/support/WirePixelFormat.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace zortest {

// One thing the client sent, parsed. Only the fields of its kind are set;
// `body` always holds the bytes after the message type.
struct ClientMessage {
  enum class Kind {
    Version,           // text: the version line without its newline
    SecurityChoice,    // value: the chosen type (3.7 and later)
    AuthResponse,      // body: the 16 bytes; flag: they match the password
    ClientInit,        // flag: shared
    SetPixelFormat,    // format
    SetEncodings,      // encodings
    FramebufferUpdateRequest, // incremental, x, y, w, h, formatChange (framed only)
    KeyEvent,          // down, key
    PointerEvent,      // buttonMask, x, y
    ClientCutText,     // text
    ExtensionEnable,   // text: name; flag: on
    ExtensionMessage,  // text: name; body: what follows the name
    Sync,              // value: id; flag: reply
    Close,             // text, closeFlags, typeName
    Other,             // type: the message type; body
    ProtocolViolation, // text: what the server could not accept; it then hangs up
    Disconnected,      // the connection ended
    // The server's own note (echoKeys): it has written an update. value:
    // its bytes; text: "echo" (typed keys' squares), "raw" (a full request
    // answered while Raw led the client's encodings, as line probes ask)
    // or "other".
    UpdateSent,
  };

  Kind kind = Kind::Other;
  int connection = 0; // 0 for the first client the server accepted
  int type = -1;      // message type on the wire; -1 for handshake items

  std::string text;
  uint32_t value = 0;
  bool flag = false;
  WirePixelFormat format;
  std::vector<int32_t> encodings;
  bool incremental = false, formatChange = false;
  int x = 0, y = 0, w = 0, h = 0;
  bool down = false;
  uint32_t key = 0;
  int buttonMask = 0;
  int closeFlags[2] = {0, 0};
  std::string typeName;
  Bytes body;
  // echoKeys: when it arrived (or, for a note, happened), microseconds of
  // the monotonic clock; -1 when not stamped.
  int64_t atUs = -1;

  // One line, e.g. "KeyEvent down=1 key=0x61"; texts are escaped so the
  // line never breaks.
  std::string toString() const;
  static const char* kindName(Kind kind);
};

std::ostream& operator<<(std::ostream& os, const ClientMessage& m);

} // namespace zortest

#endif
