#ifndef LIBS_PRODUCT_MESSAGES_H
#define LIBS_PRODUCT_MESSAGES_H

namespace product {

  // Adds the product texts to the catalogue; only the first call registers.
  void registerTranslations();

}

#endif
