#ifndef LIBS_ZEROCONF_MESSAGES_H
#define LIBS_ZEROCONF_MESSAGES_H

namespace zeroconf {

  // Adds the zeroconf texts to the catalogue; only the first call registers.
  void registerTranslations();

  struct MessageCatalogue {
    MessageCatalogue() { registerTranslations(); }
  };

}

#endif
