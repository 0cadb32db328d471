/*
 * Queues the print jobs a connection lists and fetches them one file at a time. endShare() checks
 * a listing and adds it to jobs; startDownloading() takes the first job, and each completed stream
 * leads through downloadNext() to the next file or to downloaded(), which hands the job to the
 * callback. state keeps to one job at a time, going from idle to downloading to downloaded_ and
 * back. When a job has ended, by printing or by cancelling, it is released and removed before the
 * next one starts.
 */
#include "libs/print/PrintDownloadMgr.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TempFile.h"
#include "libs/ft/DiskReserve.h"
#include "libs/print/PrintConnMgr.h"

namespace {

  // The base's writer carries the manager's messages; this file's own
  // writer is there for log configurations that name it.
  plat::LogWriter vlog("DownloadManager");
  plat::LogWriter ownLog("PrintDownloadMgr");

}

namespace print {

  PrintDownloadMgr::PrintDownloadMgr(ft::Extension* ext, rfb::Connection* conn,
                                     PrintDownloadCallback* callback)
    : ft::DownloadManager(ext, conn), callback(callback), state(idle), currentStream(nullptr),
      total(0), completedBytes(0), currentSeq(0), fileIndex(0), listingTooLong(false) {}

  PrintDownloadMgr::~PrintDownloadMgr() {
    if (getShareSeq()) shareWithdrawn(getShareSeq());
    // The stream may outlive this manager, so its way back is cut.
    if (currentStream) currentStream->callback = nullptr;
    currentStream = nullptr;
    jobs.clear();
  }

  void PrintDownloadMgr::shareAdvertised(uint32_t seq, uint32_t flags) {
    vlog.debug("new share seq(%u) flags(0x%x)", seq, flags);
    if (getShareSeq()) shareWithdrawn(getShareSeq());
    ft::DownloadManager::shareAdvertised(seq, flags);
    if (getListing().empty()) listingTooLong = false;
  }

  void PrintDownloadMgr::addEntry(ft::ShareEntry* entry) {
    std::unique_ptr<ft::ShareEntry> owned(entry);
    if (getListing().size() >= maxJobFiles) {
      // Marks the listing as cut short, so that refusal() turns down the whole share instead of
      // printing part of it. The extra entry is freed on return.
      listingTooLong = true;
      return;
    }
    ft::DownloadManager::addEntry(owned.release());
  }

  // Gives the reason to turn the current share down, or null to accept it; total is written only
  // on acceptance.
  plat::String PrintDownloadMgr::refusal(uint64_t* total) const {
    using plat::DString;
    if (!(getShareFlags() & printJobFlag))
      return DString(DString::Fmt(), "not a print job (flags 0x%x)", getShareFlags()).release();
    if (getListing().empty()) return plat::String("no files listed");
    if (listingTooLong)
      return DString(DString::Fmt(), "more than %u files", static_cast<unsigned>(maxJobFiles)).release();
    // Sizes are the server's: their sum is checked before it could wrap.
    uint64_t bytes = 0;
    for (const ft::ShareEntry* e : getListing()) {
      // bytes never passes the limit, so the subtraction cannot wrap. With a limit of 100 and 70
      // counted, a file of 40 exceeds the remaining 30 and is refused.
      if (e->size > maxJobBytes - bytes)
        return DString(DString::Fmt(), "more than %llu bytes",
                       static_cast<unsigned long long>(maxJobBytes))
          .release();
      bytes += e->size;
    }
    // The job being fetched or printed counts too, as it stays in jobs until it is done.
    if (jobs.size() >= maxQueuedJobs)
      return DString(DString::Fmt(), "%u jobs queued already", static_cast<unsigned>(jobs.size()))
        .release();
    *total = bytes;
    return nullptr;
  }

  // A queued or downloading job goes on after the server withdrew its share.
  void PrintDownloadMgr::shareWithdrawn(uint32_t seq) {
    vlog.debug("withdraw seq(%u)", seq);
    callback->shareWithdrawn(getConnection(), seq);
  }

  void PrintDownloadMgr::endShare(uint32_t seq) {
    vlog.debug("end share seq(%u)", seq);
    ft::DownloadManager::listingComplete(seq);
    try {
      // A job still in jobs under this number must not be overwritten, since its transfer may be
      // running.
      if (jobs.count(seq)) throw plat::ExceptionFmt("Duplicate seq number %u", seq);
      // Released at once: queued, an empty job would stand in front of every
      // later one for ever, and the rest would cost descriptors or disk.
      JobShare job;
      plat::String reason = refusal(&job.bytes);
      if (reason.get()) {
        vlog.error("Share %u refused: %s", seq, reason.get());
        releaseShare(seq);
        writeReleases();
        return;
      }
      job.flags = getShareFlags();
      for (const ft::ShareEntry* e : getListing()) {
        JobFile f;
        f.name = plat::String(e->name.get());
        f.size = e->size;
        job.files.push_back(std::move(f));
      }
      jobs[seq] = std::move(job);
      vlog.debug("New Share %u Added - about to start downloading", seq);
      // If another job is active, this one waits until downloaded() or cancelled() calls
      // startDownloading().
      if (state == idle && !startDownloading()) throw plat::Exception("startDownloading() failed");
    } catch (plat::Exception& e) {
      vlog.error("endShare: %s", e.str());
    }
  }

  // Drops jobs from the front until one fits on the disk, then requests its first file. Returns
  // false when none is left.
  bool PrintDownloadMgr::startDownloading() {
    if (state != idle) throw plat::AssertionFail("IDLE==state", "libs/print/PrintDownloadMgr", 85);
    vlog.debug("startDownloading()");
    plat::String dropped;
    bool started = false;
    for (;;) {
      if (jobs.empty()) {
        vlog.debug("startDownloading() - nothing to download");
        break;
      }
      auto job = jobs.begin();
      total = job->second.bytes;
      // All of a job's files stay on disk until it is printed.
      plat::String dir = plat::TempFile::tempDir();
      try {
        ft::DiskReserve::check(dir, dir, total);
      } catch (ft::DiskReserve::Exceeded& e) {
        vlog.error("Print job %u dropped: %s", job->first, e.str());
        // A later drop replaces the text, so one call reports only the last reason.
        dropped = plat::String(e.str());
        releaseShare(job->first);
        writeReleases();
        // Comes last, as the calls above still use job->first; the loop then takes the new front.
        jobs.erase(job);
        continue;
      }
      completedBytes = 0;
      currentSeq = job->first;
      fileIndex = 0;
      started = queueDownload();
      break;
    }
    // Last: the report may wait for the user while messages reach this
    // manager.
    if (dropped.get()) callback->jobDropped(getConnection(), dropped);
    return started;
  }

  bool PrintDownloadMgr::queueDownload() {
    auto job = jobs.find(currentSeq);
    if (job == jobs.end() || fileIndex >= job->second.files.size()) {
      vlog.debug("queueDownload() - no file to download");
      return false;
    }
    JobFile& f = job->second.files[fileIndex];
    try {
      f.tempFile = std::make_shared<plat::TempFile>("zrp");
    } catch (plat::Exception& e) {
      // The stream drops the file's bytes and the job ends as cancelled.
      vlog.error("queueDownload() - %s", e.str());
    }
    ft::TransferId id{currentSeq, fileIndex};
    currentStream = new PrintStream(this, id, this, f.size);
    vlog.debug("queueDownload() - new stream %p", static_cast<void*>(currentStream));
    addRequest(id, currentStream);
    requestFile(id, f.name, 0, f.size);
    writeRequests();
    state = downloading;
    return true;
  }

  bool PrintDownloadMgr::downloadNext() {
    vlog.debug("downloadNext()");
    auto job = jobs.find(currentSeq);
    if (state != downloading || job == jobs.end()) return false;
    // With three files the index goes 0, 1, 2; at 3 the job is complete.
    fileIndex++;
    if (fileIndex < job->second.files.size()) return queueDownload();
    return downloaded();
  }

  bool PrintDownloadMgr::downloaded() {
    vlog.debug("downloaded() - completed download of share %u", currentSeq);
    // Not idle while the job is printed, so a share that arrives meanwhile is queued but not
    // started.
    state = downloaded_;
    auto job = jobs.find(currentSeq);
    if (job != jobs.end()) {
      // The job is printed from a copy: printing may run a modal loop that
      // lets further messages reach this manager.
      JobShare printing = job->second;
      try {
        callback->shareDownloaded(getConnection(), currentSeq, printing);
      } catch (...) {
        // The job goes even when the callback throws, else the next start would fetch and print it
        // again.
        removeFinishedPrintShare();
        state = idle;
        throw;
      }
      removeFinishedPrintShare();
    }
    state = idle;
    startDownloading();
    return true;
  }

  void PrintDownloadMgr::removeFinishedPrintShare() {
    vlog.debug("removeFinishedPrintShare() - removing share %u", currentSeq);
    releaseShare(currentSeq);
    writeReleases();
    jobs.erase(currentSeq);
    currentSeq = 0;
    fileIndex = 0;
  }

  bool PrintDownloadMgr::progress(uint64_t length, int) {
    // length is what was added since the last call, and the sum runs across the files: with files
    // of 100 and 300 bytes, the end of the first reports 100 of 400.
    completedBytes += length;
    vlog.debug("Completed %llu/%llu", static_cast<unsigned long long>(completedBytes),
               static_cast<unsigned long long>(total));
    return callback->progress(getConnection(), completedBytes, total);
  }

  void PrintDownloadMgr::completed(PrintStream* stream) {
    vlog.debug("Completed stream %p", static_cast<void*>(stream));
    // The file stays until the job is printed, its descriptor does not.
    if (plat::TempFile* file = tempFile(stream->id)) file->file().reset();
    downloadNext();
  }

  void PrintDownloadMgr::cancelled(PrintStream* stream) {
    vlog.debug("Cancelled stream %p", static_cast<void*>(stream));
    plat::String refusal(stream->refusal);
    removeFinishedPrintShare();
    state = idle;
    // The jobs behind the cancelled one need no new listing to start.
    startDownloading();
    // Reported last, as in startDownloading(): the callback may wait for the user while more
    // messages come in.
    if (refusal.get()) callback->jobDropped(getConnection(), refusal);
  }

  void PrintDownloadMgr::deleted(PrintStream* stream) {
    vlog.debug("Deleted stream %p", static_cast<void*>(stream));
    // By now completed() may have queued the next file and stored its stream here, which must
    // stay.
    if (currentStream == stream) currentStream = nullptr;
  }

  plat::TempFile* PrintDownloadMgr::tempFile(ft::TransferId id) {
    auto job = jobs.find(id.share);
    // Null for a job already removed or an index past its files; the entry's own pointer is also
    // null when the temporary file could not be made.
    if (job == jobs.end() || id.file >= job->second.files.size()) return nullptr;
    return job->second.files[id.file].tempFile.get();
  }

}
