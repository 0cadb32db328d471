/*
 * Drives the receiving side of file transfer on one connection: an advertised share leads to a
 * listing request, the finished listing to a ShareProxy, and requested files to data fed into
 * streams. Most calls record what is wanted, and the write methods turn that into messages; what
 * the writer refuses stays recorded for a later call. The mutex guards streams and requests and is
 * held while a stream's methods run. A stream must be registered with addRequest before its
 * request is written, since writeRequests drops requests without a stream.
 */
#include "libs/ft/DownloadManager.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "libs/ft/Extension.h"
#include "libs/ft/MessageCatalogue.h"
#include "libs/ft/MsgWriter.h"
#include "libs/ft/ShareProxy.h"

#include <vector>

namespace {

  plat::LogWriter vlog("DownloadManager");

  plat::IntParameter fileTransferLWM(
    "FileTransferLWM",
    "Number of outstanding bytes before renewing a download, or -1 to disable renewal suppression.",
    -1, true);

  ft::MessageCatalogue catalogue;

}

namespace ft {

  // Writes every item, lowest first; the ones written leave the set.
  template <class Item>
  void DownloadManager::writeEach(std::set<Item>& items, int (MsgWriter::*write)(Item)) {
    MsgWriter* w = extension->getMsgWriter(connection);
    for (auto it = items.begin(); it != items.end();) {
      if ((w->*write)(*it))
        it = items.erase(it);
      else
        ++it;
    }
  }

}

namespace ft {

  DownloadManager::DownloadManager(Extension* ext, rfb::Connection* conn)
    : shareSeq(0), shareFlags(0), listingState(noShare), extension(ext), connection(conn) {}

  DownloadManager::~DownloadManager() {
    // Cleared first, so that a stream whose close calls back into this manager finds no connection
    // to write to.
    connection = nullptr;
    {
      plat::MutexLock lock(mutex);
      while (!streams.empty()) closeStream(streams.begin()->first, "Connection closed");
    }
    extension->detachShareProxies(this);
  }

  void DownloadManager::shareAdvertised(uint32_t seq, uint32_t flags) {
    // A repeated number is ignored and keeps the listing. Number 0 stands for no share: it clears
    // the listing and asks for nothing.
    if (!connection || seq == shareSeq) return;
    listing.clear();
    shareSeq = seq;
    shareFlags = flags;
    listingState = seq ? listingWanted : noShare;
    extension->scheduleWriteMsg(connection);
  }

  bool DownloadManager::writeListingRequest() {
    if (listingState != listingWanted) return false;
    // The state moves on only once the request is written; otherwise it stays listingWanted and
    // the next call tries again.
    if (connection && extension->getMsgWriter(connection)->writeReqShare(shareSeq, "", 0))
      listingState = listingRequested;
    return true;
  }

  void DownloadManager::addEntry(ShareEntry* entry) {
    // Owns the entry until the list takes it, so the throw below deletes it too. Entry 1000001 is
    // the first refused.
    std::unique_ptr<ShareEntry> owned(entry);
    if (listing.size() >= maxListing)
      throw plat::ExceptionFmt("Share listing exceeds %u entries", static_cast<unsigned>(maxListing));
    listing.push_back(owned.release());
  }

  void DownloadManager::listingComplete(uint32_t seq) {
    if (seq != shareSeq) throw plat::Exception("Bad sequence number in ready");
    listingState = listingComplete_;
    listingReady();
  }

  void DownloadManager::listingReady() { extension->setShareProxy(new ShareProxy(this)); }

  void DownloadManager::listingDiscarded() { extension->setShareProxy(nullptr); }

  void DownloadManager::shareWithdrawn(uint32_t seq) {
    ShareProxy* proxy = extension->getShareProxy();
    if (proxy && proxy->seq == seq) listingDiscarded();
    if (seq == shareSeq) {
      listing.clear();
      shareSeq = 0;
      listingState = noShare;
    }
    {
      plat::MutexLock lock(mutex);
      // closeStream erases from streams, which would break an iteration over the map, so the ids
      // are gathered first. For an id that has closed meanwhile, closeStream just answers false.
      std::vector<TransferId> ids;
      for (auto& s : streams)
        if (s.first.share == seq) ids.push_back(s.first);
      for (TransferId id : ids) closeStream(id, LOC_TRANSLATE("ft_downloadsdialog_withdrawn"));
    }
    if (proxy) proxy->release();
  }

  void DownloadManager::addRequest(TransferId id, Stream* stream) {
    plat::MutexLock lock(mutex);
    if (streams.count(id)) throw plat::Exception(takenIdText);
    streams[id] = stream;
    stream->startTime = plat::monotonicTime();
  }

  bool DownloadManager::hasStream(TransferId id) {
    plat::MutexLock lock(mutex);
    return streams.count(id) != 0;
  }

  void DownloadManager::requestFile(TransferId id, const char* relName, uint64_t start,
                                    uint64_t end) {
    plat::MutexLock lock(mutex);
    if (!relName || !*relName) throw plat::Exception("NULL or empty relName");
    requests[id] = FileRequest{plat::String(relName), start, end};
  }

  bool DownloadManager::writeRequests() {
    if (!connection) return false;
    plat::MutexLock lock(mutex);
    bool any = false;
    while (!requests.empty()) {
      auto it = requests.begin();
      auto s = streams.find(it->first);
      // The stream was never registered or has ended, so there is nobody to take the bytes.
      if (s == streams.end()) {
        requests.erase(it);
        continue;
      }
      any = true;
      // The limit is asked for at the moment of writing, not when the file was requested. It is
      // stored in the stream only once the message is written, because writeRenewals measures from
      // it.
      uint64_t window = s->second->getByteLimit();
      uint8_t flags = extension->compressionAllowed(connection) ? 1 : 0;
      const FileRequest& r = it->second;
      if (!extension->getMsgWriter(connection)->writeReqFile(r.relName, it->first, window, r.start,
                                                            r.end, flags))
        break;
      vlog.info("Requested %s", r.relName.get());
      vlog.debug("id=(%u, %u), start=%llu, end=%llu, window=%llu", it->first.share, it->first.file,
                 static_cast<unsigned long long>(r.start), static_cast<unsigned long long>(r.end),
                 static_cast<unsigned long long>(window));
      s->second->limit = window;
      requests.erase(it);
    }
    return any;
  }

  bool DownloadManager::writeRenewals() {
    if (!connection) return false;
    bool any = false;
    {
      plat::MutexLock lock(mutex);
      int64_t lwm = static_cast<int>(fileTransferLWM);
      for (auto& s : streams) {
        // A file not yet requested gets its first limit with the request itself.
        if (requests.count(s.first)) continue;
        Stream* stream = s.second;
        // Holds the renewal back while much is still granted. With a mark of 1000 and a limit of
        // 5000, a stream that has received 3000 waits, as 2000 are outstanding; at 4000 received
        // it goes on to the renewal.
        if (lwm != -1 && stream->limit - stream->received > static_cast<uint64_t>(lwm)) continue;
        uint64_t newLimit = stream->getByteLimit();
        if (newLimit <= stream->limit) continue;
        any = true;
        if (!extension->getMsgWriter(connection)->writeUpdateByteLimit(s.first, newLimit)) break;
        stream->limit = newLimit;
      }
    }
    return any;
  }

  void DownloadManager::dataReady(TransferId id, const uint8_t* data, int length) {
    if (!connection) return;
    plat::MutexLock lock(mutex);
    auto it = streams.find(id);
    // Bytes already under way when a transfer was cancelled can still arrive, so an unknown id is
    // no error.
    if (it == streams.end()) {
      vlog.debug("Data received for unknown id (%u, %u)", id.share, id.file);
      return;
    }
    Stream* stream = it->second;
    if (length == 0) {
      endTransfer(id, stream, nullptr);
      return;
    }
    try {
      // The stream must outlive this call even when it throws, since received is updated
      // afterwards on both paths.
      stream->dataReceived(data, length);
    } catch (Stream::CancelledException& e) {
      vlog.debug("dataReady: %s", e.str());
      abortTransfer(id, stream, length, e.str());
      return;
    } catch (plat::Exception& e) {
      vlog.error("dataReady: %s", e.str());
      abortTransfer(id, stream, length, e.str());
      return;
    }
    stream->received += static_cast<uint64_t>(length);
    // The bytes taken may have raised the stream's limit. Renewing it is
    // this manager's part, whoever owns the stream: the files a failed
    // share download leaves running have no owner to ask for it.
    extension->scheduleWriteMsg(connection);
  }

  void DownloadManager::abortTransfer(TransferId id, Stream* stream, int length, const char* text) {
    stream->received += static_cast<uint64_t>(length);
    if (!extension->getMsgWriter(connection)->writeAbortFile(id)) aborts.insert(id);
    endTransfer(id, stream, text);
  }

  // A stream whose bytes were dropped is closed with the failure, so that
  // its file is never taken as complete.
  void DownloadManager::endTransfer(TransferId id, Stream* stream, const char* failure) {
    vlog.info("Download %s.", failure ? "cancelled" : "complete");
    uint64_t ms = static_cast<uint64_t>(plat::monotonicTime() - stream->startTime) / 10000;
    // A transfer under one millisecond counts as one, which avoids a division by zero: 5000 bytes
    // in 0 ms give 5000000 bytes/second.
    uint64_t rate = stream->received * 1000 / (ms ? ms : 1);
    vlog.debug("%u bytes transferred in %ums. %u bytes/second",
               static_cast<unsigned>(stream->received), static_cast<unsigned>(ms),
               static_cast<unsigned>(rate));
    // Comes last because close may delete the stream. An empty failure is replaced, as an empty
    // text would mean a complete file.
    streamFailed(id, failure ? (*failure ? failure : cancelledText) : "");
  }

  void DownloadManager::streamFailed(TransferId id, const char* text) {
    // dataReady already holds the mutex when it gets here through endTransfer, so the mutex must
    // let its holder lock it again.
    plat::MutexLock lock(mutex);
    // Null ends the file as complete, like an empty text, so a failure needs words.
    closeStream(id, text ? text : "");
  }

  bool DownloadManager::closeStream(TransferId id, const char* text) {
    auto it = streams.find(id);
    if (it == streams.end()) return false;
    Stream* stream = it->second;
    // Both entries go before close runs, so that a stream that deletes itself leaves no pointer
    // behind and its file is not requested any more.
    streams.erase(it);
    requests.erase(id);
    stream->close(text);
    return true;
  }

  bool DownloadManager::cancelDownload(TransferId id, const char* text) {
    // The abort is queued even when no stream is registered; one that cannot be written now waits
    // for a later writeAborts.
    aborts.insert(id);
    bool closed;
    {
      plat::MutexLock lock(mutex);
      closed = closeStream(id, text);
    }
    writeAborts();
    return closed;
  }

  bool DownloadManager::writeAborts() {
    bool any = !aborts.empty();
    if (connection) writeEach(aborts, &MsgWriter::writeAbortFile);
    return any;
  }

  // Waits for writeReleases; a share released twice before that is sent once.
  void DownloadManager::releaseShare(uint32_t seq) { releases.insert(seq); }

  bool DownloadManager::writeReleases() {
    if (!connection) return true;
    bool any = !releases.empty();
    writeEach(releases, &MsgWriter::writeReleaseShare);
    return any;
  }

  bool DownloadManager::isBusy() {
    plat::MutexLock lock(mutex);
    return !requests.empty() || !streams.empty();
  }

}
