#ifndef LIBS_FT_MESSAGECATALOGUE_H
#define LIBS_FT_MESSAGECATALOGUE_H

namespace ft {

  // Registers the file-transfer texts. Every source file that shows one
  // holds a static instance; only the first registers the table.
  class MessageCatalogue {
  public:
    MessageCatalogue();
  };

}

#endif
