#ifndef LIBS_PRINT_CPRINTEXTENSION_H
#define LIBS_PRINT_CPRINTEXTENSION_H

#include "libs/ft/CExtension.h"

namespace print {

  // The file-transfer engine under the name "Printing".
  class CPrintExtension : public ft::CExtension {
  public:
    const char* name() override { return "Printing"; }
  };

}

#endif
