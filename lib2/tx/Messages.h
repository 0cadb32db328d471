#ifndef LIB2_TX_MESSAGES_H
#define LIB2_TX_MESSAGES_H

namespace tx {

  // Adds the toolkit's texts to the catalogue; only the first call
  // registers.
  void registerTranslations();

}

#endif
