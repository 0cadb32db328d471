/*
 * Builds the printer's offered name from a translated pattern and the two names.
 */
#include "libs/print/PrinterName.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "libs/print/MessageCatalogue.h"

namespace {

  print::MessageCatalogue catalogue;

}

namespace print {

  plat::String getSuggestedPrinterName(const char* printerName, const char* hostName) {
    plat::DString name;
    loc::format(name, LOC_TRANSLATE_RAW("print_suggested_printer_name"),
                {loc::FormatArg(printerName), loc::FormatArg(hostName)});
    // Done after formatting, so slashes from the translation are replaced as well.
    name.replaceAll("/", "-");
    return name.release();
  }

}
