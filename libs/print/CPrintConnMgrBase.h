#ifndef LIBS_PRINT_CPRINTCONNMGRBASE_H
#define LIBS_PRINT_CPRINTCONNMGRBASE_H

#include "libs/print/PrintConnMgr.h"

namespace print {

  class PrintProgressCallback;
  class PrinterIniProxy;

  // Job progress and completion, and the offer of a printer as a share.
  class CPrintConnMgrBase : public PrintConnMgr {
  public:
    // progress may be null.
    CPrintConnMgrBase(ft::Extension* extension, PrintProgressCallback* progress);

    virtual void shareLocalPrinter(bool makeDefault, bool scale) = 0;
    virtual void printJob(PrintDownloadMgr::JobShare&) {}

    bool progress(rfb::Connection* conn, uint64_t completed, uint64_t total) override;
    void shareDownloaded(rfb::Connection* conn, uint32_t seq,
                         PrintDownloadMgr::JobShare& job) override;
    // Ends the job's progress.
    void jobDropped(rfb::Connection* conn, const char* text) override;

    // Advertises a new share of flags 0x80 holding only the proxy (taken).
    void offerPrinter(PrinterIniProxy* proxy);

    // The paper code of a page in points: the hint when its row comes
    // first, else the smallest paper that holds the page; -1 for none.
    static int choosePaperSize(int width, int height, int hint);

    enum { printJobFlag = PrintDownloadMgr::printJobFlag, printerOfferFlag = 0x80 };

    PrintProgressCallback* progressCallback;
    bool scale;
  };

}

#endif
