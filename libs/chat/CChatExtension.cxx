/*
 * Turns the server's status messages into calls on the chat interface, and writes the viewer's
 * open and text messages to the connection. readMsg keeps the last flags in status and reports
 * only the bits that changed, while setInterface replays both. Sending goes through send, which
 * needs the connection that enabled stored.
 */
#include "libs/chat/CChatExtension.h"

#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/chat/CChatInterface.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/MsgWriter.h"

#include <cstring>

namespace chat {

  namespace {

    enum MsgType { openMsg = 0, textMsg = 1, statusMsg = 2 };
    enum Flags { shownFlag = 1, existsFlag = 2 };

    // At most max bytes of text, never ending inside a character.
    size_t cutLength(const char* text, size_t max) {
      size_t length = strlen(text);
      if (length <= max) return length;
      // text[length] is the first byte dropped. With max 1024 and a two-byte character at 1023,
      // text[1024] is a continuation byte, so length falls to 1023 and the character goes whole.
      length = max;
      while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80) length--;
      return length;
    }

  }

  CChatExtension::CChatExtension() : interface(nullptr), conn(nullptr), status(0) {}

  void CChatExtension::setInterface(CChatInterface* i) {
    interface = i;
    if (!interface) return;
    interface->createWindow((status & existsFlag) != 0);
    interface->showWindow((status & shownFlag) != 0);
  }

  bool CChatExtension::readMsg(rdr::InStream* is, rfb::Connection*) {
    try {
      if (is->readU8() != statusMsg) return true;
      uint32_t previous = status;
      // Assigned only once all four bytes are read, so a BlockException leaves the old flags.
      status = is->readU32();
      if (!interface) return true;
      // From 2 to 3 only bit 0 differs, so just showWindow(true) follows; from 0 to 3 the bar is
      // created before it is shown.
      uint32_t changed = previous ^ status;
      if (changed & existsFlag) interface->createWindow((status & existsFlag) != 0);
      if (changed & shownFlag) interface->showWindow((status & shownFlag) != 0);
      return true;
    } catch (rdr::BlockException&) {
      return false;
    }
  }

  void CChatExtension::enabled(rfb::Connection* c, bool on) {
    status = 0;
    conn = on ? c : nullptr;
  }

  void CChatExtension::peerExtension(rfb::Connection*, const char* name, bool) {
    if (interface && name && strcmp(name, "Chat") == 0) interface->peerChanged();
  }

  template <class WriteBody> void CChatExtension::send(WriteBody writeBody) {
    rfb::MsgWriter* writer = conn ? conn->writer() : nullptr;
    if (!writer) return;
    rdr::OutStream* os = writer->beginExtensionMsg(name());
    writeBody(os);
    writer->endMsg(true);
  }

  void CChatExtension::sendOpen() {
    send([](rdr::OutStream* os) { os->writeU8(openMsg); });
  }

  void CChatExtension::sendText(const char* text) {
    if (!text) text = "";
    send([text](rdr::OutStream* os) {
      os->writeU8(textMsg);
      size_t length = cutLength(text, maxTextLength);
      os->writeU32(static_cast<uint32_t>(length));
      os->writeBytes(text, length);
    });
  }

}
