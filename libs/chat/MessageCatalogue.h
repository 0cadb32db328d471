#ifndef LIBS_CHAT_MESSAGECATALOGUE_H
#define LIBS_CHAT_MESSAGECATALOGUE_H

namespace chat {

  // Registers the chat texts. Every source file that shows one holds a
  // static instance; only the first registers the table.
  class MessageCatalogue {
  public:
    MessageCatalogue();
  };

}

#endif
