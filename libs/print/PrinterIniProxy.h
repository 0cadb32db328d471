#ifndef LIBS_PRINT_PRINTERINIPROXY_H
#define LIBS_PRINT_PRINTERINIPROXY_H

#include "lib1/plat/DString.h"
#include "libs/ft/FileProxy.h"

namespace print {

  // The one file of the printer offer: the INI text that describes the
  // local printer, served from memory.
  class PrinterIniProxy : public ft::FileProxy {
  public:
    // paperCode -1 leaves the "PaperSize" line out.
    PrinterIniProxy(const char* shareName, const char* formats, bool makeDefault, int paperCode,
                    const char* realPrinterName);

    rdr::InStream* openInStream(uint64_t offset) override;

    const char* shareName() const { return name.get(); }
    plat::DString text;

  private:
    static plat::DString makeText(const char* formats, bool makeDefault, int paperCode,
                                  const char* realPrinterName);
  };

}

#endif
