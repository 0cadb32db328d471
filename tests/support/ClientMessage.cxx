/*
 * Renders a parsed client message as one printable line. toString() starts with the name of the
 * kind, adds only the fields which that kind sets and ends with the time stamp if there is one;
 * the stream operator prints the same line. Text that came from the client passes through
 * escaped() first, and numbers go through a small bounded printf helper.
 */
#include "tests/support/ClientMessage.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace zortest {

namespace {

std::string escaped(const std::string& s)
{
  std::string out;
  // Read as unsigned: a signed char would make bytes from 0x80 up negative, so the c < 0x20 test
  // would catch them and UTF-8 text would come out as hex escapes.
  for (unsigned char c : s) {
    // Doubling the backslash keeps the result unambiguous: a backslash followed by the letter n
    // prints as \\n, a real newline as \n.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c < 0x20 || c == 0x7f) {
      // Room for four characters and the terminator: byte 0x1b becomes \x1b.
      char hex[8];
      snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// Declared apart from its definition because GCC takes the attribute only on a declaration; it has
// the compiler check the arguments against the format.
std::string formatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string formatText(const char* fmt, ...)
{
  // Longer results are cut to 255 characters, so callers format only numbers here and append
  // strings of open length themselves.
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  return text;
}

} // namespace

const char* ClientMessage::kindName(Kind kind)
{
  switch (kind) {
  case Kind::Version: return "Version";
  case Kind::SecurityChoice: return "SecurityChoice";
  case Kind::AuthResponse: return "AuthResponse";
  case Kind::ClientInit: return "ClientInit";
  case Kind::SetPixelFormat: return "SetPixelFormat";
  case Kind::SetEncodings: return "SetEncodings";
  case Kind::FramebufferUpdateRequest: return "FramebufferUpdateRequest";
  case Kind::KeyEvent: return "KeyEvent";
  case Kind::PointerEvent: return "PointerEvent";
  case Kind::ClientCutText: return "ClientCutText";
  case Kind::ExtensionEnable: return "ExtensionEnable";
  case Kind::ExtensionMessage: return "ExtensionMessage";
  case Kind::Sync: return "Sync";
  case Kind::Close: return "Close";
  case Kind::Other: return "Other";
  case Kind::ProtocolViolation: return "ProtocolViolation";
  case Kind::Disconnected: return "Disconnected";
  case Kind::UpdateSent: return "UpdateSent";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so -Wswitch can
  // point out a kind that was added without a name.
  return "?";
}

std::string ClientMessage::toString() const
{
  std::string s = kindName(kind);
  switch (kind) {
  case Kind::Version:
    s += " " + escaped(text);
    break;
  case Kind::SecurityChoice:
    s += formatText(" type=%u", value);
    break;
  case Kind::AuthResponse:
    s += formatText(" ok=%d", flag);
    break;
  case Kind::ClientInit:
    s += formatText(" shared=%d", flag);
    break;
  case Kind::SetPixelFormat:
    s += " " + format.toString();
    break;
  case Kind::SetEncodings:
    s += " ";
    // The list {0, -239} prints as "SetEncodings 0,-239"; an empty one leaves just the trailing
    // space.
    for (size_t i = 0; i < encodings.size(); i++)
      s += (i ? "," : "") + std::to_string(encodings[i]);
    break;
  case Kind::FramebufferUpdateRequest:
    s += formatText(" incremental=%d x=%d y=%d w=%d h=%d formatChange=%d", incremental, x, y,
                           w, h, formatChange);
    break;
  case Kind::KeyEvent:
    s += formatText(" down=%d key=0x%x", down, key);
    break;
  case Kind::PointerEvent:
    s += formatText(" mask=%d x=%d y=%d", buttonMask, x, y);
    break;
  case Kind::ClientCutText:
    s += " text=" + escaped(text);
    break;
  case Kind::ExtensionEnable:
    s += " name=" + escaped(text) + formatText(" on=%d", flag);
    break;
  case Kind::ExtensionMessage:
    s += " name=" + escaped(text) + " bytes=" + hexText(body);
    break;
  case Kind::Sync:
    s += formatText(" id=0x%x reply=%d", value, flag);
    break;
  case Kind::Close:
    s += formatText(" flags=%d,%d", closeFlags[0], closeFlags[1]) +
         " type=" + escaped(typeName) + " text=" + escaped(text);
    break;
  case Kind::Other:
    s += formatText(" type=%d", type) + " bytes=" + hexText(body);
    break;
  case Kind::ProtocolViolation:
    s += " text=" + escaped(text);
    break;
  case Kind::Disconnected:
    break;
  case Kind::UpdateSent:
    s += formatText(" bytes=%u kind=", value) + text;
    break;
  }
  // Zero counts as a real stamp; only a negative value means there is none.
  if (atUs >= 0)
    s += " at=" + std::to_string(atUs);
  return s;
}

std::ostream& operator<<(std::ostream& os, const ClientMessage& m)
{
  return os << m.toString();
}

} // namespace zortest
