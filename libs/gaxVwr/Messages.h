#ifndef LIBS_GAXVWR_MESSAGES_H
#define LIBS_GAXVWR_MESSAGES_H

namespace gaxVwr {

  // Adds the application's texts to the catalogue; only the first call
  // registers.
  void registerTranslations();

}

#endif
