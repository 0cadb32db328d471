#ifndef LIB1_OS_MESSAGES_H
#define LIB1_OS_MESSAGES_H

namespace os {

  // Adds the os library's own texts; called by every source file of the
  // library that shows text, effective once.
  void registerTranslations();

}

#endif
