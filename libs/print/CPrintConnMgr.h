#ifndef LIBS_PRINT_CPRINTCONNMGR_H
#define LIBS_PRINT_CPRINTCONNMGR_H

#include "lib1/plat/String.h"
#include "libs/print/CPrintConnMgrBase.h"

namespace print {

  class UnixPrintErrorCallback;
  class UnixPrintProgressCallback;

  // The CUPS side of printing: offers the local default printer with its
  // paper size and prints the jobs the server sends on it.
  class CPrintConnMgr : public CPrintConnMgrBase {
  public:
    // callback may be null. A missing CUPS library is logged, not thrown.
    CPrintConnMgr(ft::Extension* extension, UnixPrintProgressCallback* callback);

    void shareLocalPrinter(bool makeDefault, bool scale) override;
    void printJob(PrintDownloadMgr::JobShare& job) override;
    // Tells the user, as a document that failed to print.
    void jobDropped(rfb::Connection* conn, const char* text) override;

    // The destination of the last offer; every job prints there.
    const char* offeredPrinter() const { return offered.get(); }

    UnixPrintErrorCallback* errorCallback;

  private:
    void writeDebugFile(const PrinterIniProxy* proxy, const char* media, int width, int height,
                        int paperCode, const char* destName);
    plat::String offered;
  };

  void logCupsMissing(const plat::Exception& e);

}

#endif
