#ifndef LIBS_CHAT_CCHATEXTENSION_H
#define LIBS_CHAT_CCHATEXTENSION_H

#include "libs/rfb/Extension.h"

#include <cstdint>

namespace chat {

  class CChatInterface;

  // "Chat": the viewer asks for a chat (type 0) and sends the lines the
  // user types (type 1); the server tells which input bar it wants (type 2,
  // status flags). No text comes from the server.
  class CChatExtension : public rfb::CExtension {
  public:
    enum { maxTextLength = 1024 };

    CChatExtension();

    // Tells the interface the current flags at once, both bits.
    void setInterface(CChatInterface* interface);

    const char* name() override { return "Chat"; }
    // Unknown types are consumed as their type byte.
    bool readMsg(rdr::InStream* is, rfb::Connection* conn) override;
    void enabled(rfb::Connection* conn, bool on) override;
    void peerExtension(rfb::Connection* conn, const char* name, bool on) override;

    // Both send nothing without a connection that can write.
    void sendOpen();
    // Longer texts are cut to at most maxTextLength bytes, at a character
    // boundary.
    void sendText(const char* text);

    rfb::Connection* connection() const { return conn; }
    uint32_t flags() const { return status; }

  private:
    template <class WriteBody> void send(WriteBody writeBody);

    CChatInterface* interface;
    rfb::Connection* conn;
    uint32_t status;
  };

}

#endif
