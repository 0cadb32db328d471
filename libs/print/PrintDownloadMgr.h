#ifndef LIBS_PRINT_PRINTDOWNLOADMGR_H
#define LIBS_PRINT_PRINTDOWNLOADMGR_H

#include "lib1/plat/String.h"
#include "libs/ft/DownloadManager.h"
#include "libs/print/PrintStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace plat { class TempFile; }

namespace print {

  class PrintDownloadCallback;

  // The "Printing" engine's download manager on one connection: every share
  // the server lists becomes a queued job whose files are downloaded into
  // temporary files, one job (lowest share number first) and one file at a
  // time, and each complete job goes to the callback. A job's files are
  // deleted when it is printed, cancelled or dropped.
  class PrintDownloadMgr : public ft::DownloadManager, public PrintStream::Callback {
  public:
    enum State { idle = 0, downloading = 1, downloaded_ = 2 };
    // The share flag that makes a share a print job.
    static constexpr uint32_t printJobFlag = 0x40;
    // A share past these is refused, far above any real print job: its
    // entries, the bytes of its files together, and the jobs queued at once
    // (the one downloading included). Only the job downloading has files on
    // disk.
    static constexpr size_t maxJobFiles = 256;
    static constexpr uint64_t maxJobBytes = uint64_t(2) << 30;
    static constexpr size_t maxQueuedJobs = 64;

    struct JobFile {
      plat::String name;
      uint64_t size = 0;
      // Made when the file is requested.
      std::shared_ptr<plat::TempFile> tempFile;
    };
    struct JobShare {
      std::vector<JobFile> files;
      uint32_t flags = 0;
      // The listed sizes together, at most maxJobBytes.
      uint64_t bytes = 0;
    };

    PrintDownloadMgr(ft::Extension* extension, rfb::Connection* conn,
                     PrintDownloadCallback* callback);
    ~PrintDownloadMgr() override;

    // Keeps no more than a job's worth of entries; the share is refused at
    // the end of its listing.
    void addEntry(ft::ShareEntry* entry) override;
    void shareAdvertised(uint32_t seq, uint32_t flags) override;
    void listingComplete(uint32_t seq) override { endShare(seq); }
    void shareWithdrawn(uint32_t seq) override;
    // Job shares are never offered as share proxies.
    void listingReady() override {}
    void listingDiscarded() override {}

    void endShare(uint32_t seq);
    bool startDownloading();
    bool queueDownload();
    bool downloadNext();
    bool downloaded();
    void removeFinishedPrintShare();

    bool progress(uint64_t length, int) override;
    void completed(PrintStream* stream) override;
    void cancelled(PrintStream* stream) override;
    void deleted(PrintStream* stream) override;
    plat::TempFile* tempFile(ft::TransferId id) override;

    const std::map<uint32_t, JobShare>& queuedJobs() const { return jobs; }
    int getState() const { return state; }

  private:
    // Why the listed share cannot be queued; null when it can, and bytes
    // then holds its files' sizes together.
    plat::String refusal(uint64_t* bytes) const;

    PrintDownloadCallback* callback;
    int state;
    PrintStream* currentStream;
    std::map<uint32_t, JobShare> jobs;
    uint64_t total;
    uint64_t completedBytes;
    uint32_t currentSeq;
    uint32_t fileIndex;
    // The current listing had more entries than maxJobFiles.
    bool listingTooLong;
  };

}

#endif
