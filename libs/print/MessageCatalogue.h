#ifndef LIBS_PRINT_MESSAGECATALOGUE_H
#define LIBS_PRINT_MESSAGECATALOGUE_H

namespace print {

  // Registers the printing texts. Every source file that shows one holds a
  // static instance; only the first registers the table.
  class MessageCatalogue {
  public:
    MessageCatalogue();
  };

}

#endif
