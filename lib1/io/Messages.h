#ifndef LIB1_IO_MESSAGES_H
#define LIB1_IO_MESSAGES_H

#include "lib1/plat/String.h"

namespace io {

  // Adds the I/O library's own texts; called by every source file of the
  // library that shows text, effective once.
  void registerTranslations();

  // The translated text of key with "%%" made single, for texts shown
  // without arguments.
  plat::String messageText(const char* key);

}

#endif
