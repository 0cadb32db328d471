#ifndef LIB1_LOC_MESSAGES_H
#define LIB1_LOC_MESSAGES_H

namespace loc {

  // Adds the loc library's own texts; called by every source file of the
  // library that shows text, effective once.
  void registerTranslations();

}

#endif
