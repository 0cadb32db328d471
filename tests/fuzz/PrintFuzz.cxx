// Print jobs and the printer offer. Input: records, each the body of one
// message of the "Printing" engine from the server on an announced 4.1
// connection where the viewer has offered its printer: requests for the
// offer's listing and INI file, and job shares whose files are downloaded
// into temporary files and whose job INI is then read as for printing
// (nothing reaches a print server). Temporary files live in a private
// folder; a file touched anywhere else fails the target (FileGuard).

#include "lib1/plat/Exception.h"
#include "lib1/plat/TempFile.h"
#include "libs/print/CPrintConnMgrBase.h"
#include "libs/print/CPrintExtension.h"
#include "libs/print/PrintIniFile.h"
#include "libs/print/PrinterIniProxy.h"
#include "tests/fuzz/FileGuard.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/libs/ft/FtHarness.h"

#include <cstdlib>

namespace {

  // Reads each finished job's INI, as printing does before it hands the
  // files to the print server.
  class JobReader : public print::CPrintConnMgrBase {
  public:
    explicit JobReader(ft::Extension* ext) : CPrintConnMgrBase(ext, nullptr) {}
    void shareLocalPrinter(bool, bool) override {}
    void printJob(print::PrintDownloadMgr::JobShare& job) override {
      if (job.files.empty()) return;
      try {
        print::PrintIniFile ini(job.files[0].tempFile->getPath());
      } catch (plat::Exception&) {
      }
    }
  };

  // The offer as CPrintConnMgrBase::offerPrinter makes it, under share
  // number 1: the viewer draws the number at random, which no input could
  // name.
  void offerPrinter(JobReader& mgr) {
    mgr.uploadManager.startShare(1, print::CPrintConnMgrBase::printerOfferFlag);
    mgr.uploadManager.addFile(new print::PrinterIniProxy("Fuzz printer", "ps", true, 9, "fuzz"));
    mgr.uploadManager.endShare();
    mgr.extension->notifyUploadManagerUnchecked(&mgr.uploadManager);
    mgr.uploadManager.writePendingListings();
  }

  zorfuzz::FileGuard& guard() {
    static zorfuzz::FileGuard g;
    return g;
  }

  void setUp() {
    zorfuzz::quietLogs();
    setenv("TMPDIR", guard().folder().c_str(), 1);
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  zorfuzz::FuzzInput in(data, size);
  {
    print::CPrintExtension ext;
    JobReader mgr(&ext);
    fttest::Harness h(&ext, true, false, zorfuzz::ringSize);
    offerPrinter(mgr);
    try {
      while (!in.empty()) {
        h.feed(in.record());
        h.client.conn.notifyWriteReady();
        h.client.io.takeOutput();
      }
    } catch (plat::Exception&) {
    }
  }
  guard().clear();
  return 0;
}
