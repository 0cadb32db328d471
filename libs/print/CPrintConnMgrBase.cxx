/*
 * Turns the events of a print share into calls on the progress callback and on printJob, which a
 * derived class may override, and sends a local printer out as a share of its own. A finished or
 * dropped job first ends the progress; only shares with the print job flag get as far as printJob.
 * Paper sizes are matched in points against a fixed table.
 */
#include "libs/print/CPrintConnMgrBase.h"

#include "lib1/plat/LogWriter.h"
#include "libs/ft/Extension.h"
#include "libs/print/PrintProgressCallback.h"
#include "libs/print/PrinterIniProxy.h"

#include <climits>

namespace {

  plat::LogWriter vlog("CPrintConnMgrBase");

  struct PaperSize {
    int code, width, height;
  };
  // Walked in this order.
  const PaperSize paperSizes[] = {
    {27, 312, 624}, {31, 323, 459}, {11, 420, 595}, {28, 459, 649},
    {13, 516, 729}, {10, 538, 781}, {2, 552, 730},  {9, 595, 842},
    {1, 612, 792},  {5, 612, 1008}, {30, 649, 918}, {42, 709, 1001},
    {12, 729, 1032}, {3, 792, 1224}, {8, 842, 1191}, {4, 1224, 792},
  };

}

namespace print {

  CPrintConnMgrBase::CPrintConnMgrBase(ft::Extension* ext, PrintProgressCallback* progress)
    : PrintConnMgr(ext), progressCallback(progress), scale(false) {}

  bool CPrintConnMgrBase::progress(rfb::Connection*, uint64_t completed, uint64_t total) {
    // A total of zero counts as 0 percent; 512 of 2048 bytes gives 25.
    uint32_t percent = total ? static_cast<uint32_t>(completed * 100 / total) : 0;
    vlog.debug("share progress %3d%% (%llu/%llu)", static_cast<int>(percent),
               static_cast<unsigned long long>(completed), static_cast<unsigned long long>(total));
    return progressCallback ? progressCallback->progress(percent) : true;
  }

  void CPrintConnMgrBase::shareDownloaded(rfb::Connection*, uint32_t seq,
                                          PrintDownloadMgr::JobShare& job) {
    vlog.debug("share(%p) downloaded seq(%u)", static_cast<void*>(&job), seq);
    if (!(job.flags & printJobFlag)) return;
    if (progressCallback) progressCallback->finished();
    printJob(job);
  }

  // The progress ends as for a job downloaded; nothing is printed.
  void CPrintConnMgrBase::jobDropped(rfb::Connection*, const char*) {
    if (progressCallback) progressCallback->finished();
  }

  void CPrintConnMgrBase::offerPrinter(PrinterIniProxy* proxy) {
    uploadManager.startShare(0, printerOfferFlag);
    uploadManager.addFile(proxy);
    uploadManager.endShare();
    extension->notifyUploadManagerUnchecked(&uploadManager);
    uploadManager.writePendingListings();
  }

  int CPrintConnMgrBase::choosePaperSize(int width, int height, int hint) {
    int best = -1;
    int64_t bestExcess = INT_MAX;
    for (const PaperSize& p : paperSizes) {
      // A hint found in the table wins, even over a fit found earlier and even when its paper is
      // smaller than the page.
      if (p.code == hint) return hint;
      if (p.width >= width && p.height >= height) {
        // The paper with the least spare area wins, the earlier row on a tie. For 600 by 800 and
        // no hint, code 5 leaves 136896 and code 30 leaves 115782, so 30 is chosen.
        int64_t excess = int64_t(p.width) * p.height - int64_t(width) * height;
        if (excess < bestExcess) {
          bestExcess = excess;
          best = p.code;
        }
      }
    }
    return best;
  }

}
