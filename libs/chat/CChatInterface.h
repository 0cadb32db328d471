#ifndef LIBS_CHAT_CCHATINTERFACE_H
#define LIBS_CHAT_CCHATINTERFACE_H

namespace chat {

  // What the chat extension tells its owner: the input bar the server wants
  // (bit 1 of its flags: exists, bit 0: shown), and that the server
  // announced or withdrew "Chat".
  class CChatInterface {
  public:
    virtual ~CChatInterface() {}
    virtual void createWindow(bool create) = 0;
    virtual void showWindow(bool shown) = 0;
    virtual void peerChanged() {}
  };

}

#endif
