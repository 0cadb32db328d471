#ifndef LIBS_PRINT_PRINTINIFILE_H
#define LIBS_PRINT_PRINTINIFILE_H

#include "lib1/plat/String.h"
#include "libs/print/IniParser.h"

#include <vector>

namespace print {

  // The job INI the server sends first in every print job. Only the
  // document name and the printer name are used; the rest is kept for the
  // log. Throws when the file cannot be opened or parsed.
  class PrintIniFile : public IniParser::Callback {
  public:
    explicit PrintIniFile(const char* path);

    void newSection(const char* name) override;
    void parameter(const char* name, const char* value) override;

    plat::String section;
    plat::String deviceName, realPrinterName, documentName;
    int horizontalResolution = 0, verticalResolution = 0, paperWidth = 0, paperLength = 0;
    int paperSize = 0, orientation = 0, copies = 0, collate = 0;
    bool collateSet = false;
    std::vector<plat::String> psFiles, spoolFiles, zrleFiles;
  };

}

#endif
