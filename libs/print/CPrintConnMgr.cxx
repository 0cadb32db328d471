/*
 * Links print sharing to the local CUPS in two directions. Going out, the default printer and its
 * paper code are wrapped in a proxy and offered through the base class, and the destination's name
 * is kept in offered. Coming in, a job's first file is read as an ini file for the title, and the
 * files after it go to the printer named in offered, so an offer has to come before a job can
 * print. In both directions a plat::Exception is caught and logged.
 */
#include "libs/print/CPrintConnMgr.h"

#include "lib1/os/SystemInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TempFile.h"
#include "lib1/rdr/FileOutStream.h"
#include "lib1/rdr/StreamPrinter.h"
#include "libs/print/CupsApi.h"
#include "libs/print/PrintIniFile.h"
#include "libs/print/PrintProgressCallback.h"
#include "libs/print/PrinterIniProxy.h"
#include "libs/print/PrinterName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

  plat::LogWriter vlog("CPrintConnMgr");

  plat::BoolParameter enablePrintDebug(
    "_EnablePrintDebug", "Save files associated with currently shared printer and printer job.",
    false);

  // Closes the descriptor when the scope ends, also when a throw leaves the PPD copy loop early. A
  // failed open gives -1, which is left alone.
  struct Fd {
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() {
      if (fd >= 0) close(fd);
    }
    int fd;
  };

}

namespace print {

  void logCupsMissing(const plat::Exception& e) {
    vlog.debug("%s", e.str());
    vlog.info("CUPS not found - print functionality will be disabled");
  }

  CPrintConnMgr::CPrintConnMgr(ft::Extension* ext, UnixPrintProgressCallback* callback)
    : CPrintConnMgrBase(ext, callback), errorCallback(callback) {
    try {
      cups::installPasswordCallback();
    } catch (plat::DynamicFnLoadFailed& e) {
      logCupsMissing(e);
    }
  }

  void CPrintConnMgr::shareLocalPrinter(bool makeDefault, bool scaleOutput) {
    // Kept for printJob, which passes it to cups::printPS with later documents. It changes even
    // when the offer below fails.
    scale = scaleOutput;
    try {
      cups::Dests dests;
      if (dests.count() == 0) throw plat::Exception("Getting default printer failed");
      const cups::Dest* dest = dests.defaultDest();
      vlog.debug("Default printer is '%s'", dest->name);
      const char* media = cups::Dests::option(dest, "media");
      int paperCode = -1, width = 0, height = 0;
      if (!media) {
        vlog.debug("Failed to get default paper size");
      } else {
        try {
          cups::PpdFile ppd(dest->name);
          // Rounds to whole points to suit the whole numbers of the paper table: 595.28 by 841.89
          // becomes 595 by 842.
          width = static_cast<int>(ppd.pageWidth(media) + 0.5f);
          height = static_cast<int>(ppd.pageLength(media) + 0.5f);
          int hint = cups::paperCodeForMedia(media);
          // The PPD gives 0 for a size it does not know; then the code found from the media name
          // alone is used, if there is one.
          if (width && height) {
            paperCode = choosePaperSize(width, height, hint);
            if (paperCode == -1)
              vlog.debug("choosePaperSize failed for width=%d, height=%d, hint=%d", width, height,
                         hint);
          } else if (hint > 0) {
            paperCode = hint;
            vlog.debug("Fallback to using hint=%d", hint);
          } else {
            vlog.debug("PPD size lookup failed for size '%s'", media);
          }
        } catch (cups::PrintFailed& e) {
          // Costs the offer only its paper size: paperCode stays -1 and the printer is still
          // shared. A missing CUPS function is not a PrintFailed and goes to the outer handler,
          // which ends the offer.
          vlog.error("%s", e.str());
        }
      }
      plat::String host = os::getHostName();
      plat::String shareName = getSuggestedPrinterName(dest->name, host.get() ? host.get() : "");
      PrinterIniProxy* proxy = new PrinterIniProxy(shareName, "PS", makeDefault, paperCode,
                                                   dest->name);
      // Set before the offer is written, so a job sent in answer finds its printer.
      offered = plat::String(dest->name);
      offerPrinter(proxy);
      if (enablePrintDebug) writeDebugFile(proxy, media, width, height, paperCode, dest->name);
    } catch (plat::Exception& e) {
      vlog.info("%s", e.str());
    }
  }

  void CPrintConnMgr::printJob(PrintDownloadMgr::JobShare& job) {
    if (job.files.empty()) return;
    std::unique_ptr<PrintIniFile> ini;
    try {
      ini.reset(new PrintIniFile(job.files[0].tempFile->getPath()));
    } catch (plat::Exception& e) {
      vlog.error("Print job: %s", e.str());
      if (errorCallback) errorCallback->printError(e.str());
      return;
    }
    // Only the printer this viewer offered is the server's to print on.
    const char* printer = offered.get();
    if (!printer) {
      vlog.error("Print job dropped: no printer was offered");
      return;
    }
    if (ini->realPrinterName.get() && strcmp(ini->realPrinterName.get(), printer) != 0)
      vlog.info("Print job names printer '%s'; printing on '%s'", ini->realPrinterName.get(),
                printer);
    // Starts at 1 because file 0 is the ini file. Each document has its own handler, so one that
    // fails is reported and the next is still tried: with files 0 to 3 and a failure at 1, files 2
    // and 3 still go to CUPS.
    for (size_t i = 1; i < job.files.size(); i++) {
      try {
        cups::printPS(printer, job.files[i].tempFile->getPath(), ini->documentName.get(), scale);
      } catch (plat::Exception& e) {
        vlog.error("%s", e.str());
        if (errorCallback) errorCallback->printError(e.str());
      }
    }
  }

  void CPrintConnMgr::jobDropped(rfb::Connection* conn, const char* text) {
    CPrintConnMgrBase::jobDropped(conn, text);
    if (errorCallback) errorCallback->printError(text);
  }

  void CPrintConnMgr::writeDebugFile(const PrinterIniProxy* proxy, const char* media, int width,
                                     int height, int paperCode, const char* destName) {
    plat::String dir = plat::TempFile::tempDir();
    size_t len = strlen(dir.get());
    plat::DString prefix;
    // The slash is added only when missing: /tmp and /tmp/ both give
    // /tmp/zorprint_sharedprinter_debug.
    prefix.appendFormat("%s%szorprint_sharedprinter_debug", dir.get(),
                        len && dir.get()[len - 1] == '/' ? "" : "/");
    plat::String path;
    int fd = plat::TempFile::createUnique(prefix.str(), &path);
    if (fd < 0) throw plat::SystemException("create debug file", errno);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      // Saved first, since close() may overwrite errno.
      int error = errno;
      close(fd);
      throw plat::SystemException("create debug file", error);
    }
    rdr::FileOutStream out(file, true);
    vlog.debug("DEBUG: Save printer details '%s'", path.get());

    char arch[os::ArchitectureSize];
    os::getArchitecture(arch);
    plat::String distribution = os::getDistribution();
    rdr::StreamPrinter printer(&out);
    printer.printf("Platform: %s; %s", os::getOsVersion().get(), arch);
    if (distribution.get()) printer.printf("; %s", distribution.get());
    printer.printf("\nPrinter name: %s\n", proxy->shareName());
    printer.printf("Paper size: %s, %d x %d\n", media ? media : "(none)", width, height);
    printer.printf("Size code: %d\n", paperCode);
    printer.printf("\n-------------- INI FILE --------------\n\n%s\n", proxy->text.str());
    printer.print("\n-------------- PPD FILE --------------\n\n");

    // Fetches a new PPD copy, which lasts only as long as ppd. The descriptor below is declared
    // later and so is closed before the copy is removed.
    cups::PpdFile ppd(destName);
    Fd in(open(ppd.path(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) throw plat::SystemException("open PPD file", errno);
    char buf[8192];
    for (;;) {
      ssize_t n = read(in.fd, buf, sizeof(buf));
      // A read broken off by a signal is repeated; this has to be tested before the general
      // failure.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw plat::SystemException("read PPD file", errno);
      if (n == 0) break;
      out.writeBytes(buf, static_cast<size_t>(n));
    }
    out.flush();
  }

}
