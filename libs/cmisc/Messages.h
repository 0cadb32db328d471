#ifndef LIBS_CMISC_MESSAGES_H
#define LIBS_CMISC_MESSAGES_H

namespace cmisc {

  // Adds the cmisc texts to the catalogue; only the first call registers.
  void registerTranslations();

  // The registrar each source file that shows cmisc texts owns as a static
  // object, so the texts exist before main.
  struct MessageCatalogue {
    MessageCatalogue() { registerTranslations(); }
  };

}

#endif
