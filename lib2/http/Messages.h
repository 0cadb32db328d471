#ifndef LIB2_HTTP_MESSAGES_H
#define LIB2_HTTP_MESSAGES_H

namespace http {

  // Adds the HTTP library's own texts; called by every source file of the
  // library that shows text, effective once.
  void registerTranslations();

}

#endif
