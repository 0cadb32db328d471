#ifndef LIB2_WVW_MESSAGES_H
#define LIB2_WVW_MESSAGES_H

namespace wvw {

  // Adds the widget library's texts to the catalogue before main; every
  // source that shows them holds one, and only the first registers.
  struct MessageCatalogue {
    MessageCatalogue();
  };

}

#endif
