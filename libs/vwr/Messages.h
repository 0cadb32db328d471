#ifndef LIBS_VWR_MESSAGES_H
#define LIBS_VWR_MESSAGES_H

namespace vwr {

  // Adds the session library's texts to the catalogue; only the first call
  // registers.
  void registerTranslations();

  // The registrar each source file that shows the library's texts owns as a
  // static object, so the texts exist before main.
  struct MessageCatalogue {
    MessageCatalogue() { registerTranslations(); }
  };

}

#endif
