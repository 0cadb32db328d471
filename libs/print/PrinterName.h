#ifndef LIBS_PRINT_PRINTERNAME_H
#define LIBS_PRINT_PRINTERNAME_H

#include "lib1/plat/String.h"

namespace print {

  // The name the local printer is offered under: "<printer> via Zor from
  // <host>" in the user's language, with every '/' made '-'.
  plat::String getSuggestedPrinterName(const char* printerName, const char* hostName);

}

#endif
