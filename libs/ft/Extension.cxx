/*
 * Moves file-transfer messages between connections and the managers that carry out the transfers.
 * A peer's announcement creates a ConnRecord with a reader and a writer; the handle methods then
 * check transferAllowed, look up the connection's upload or download manager and pass the message
 * on. Output leaves through writeReady, either on a write-ready pass or at once from
 * scheduleWriteMsg. Managers come from the ConnectionManager on first use, so transfers need
 * setConnectionManager first. The listener sets are guarded by listenerMutex and the share proxies
 * by proxyMutex.
 */
#include "libs/ft/Extension.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "libs/ft/ConnectionManager.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/MsgReader.h"
#include "libs/ft/MsgWriter.h"
#include "libs/ft/ShareEntry.h"
#include "libs/ft/ShareProxy.h"
#include "libs/ft/UploadManager.h"
#include "libs/rfb/Connection.h"

#include <cstring>
#include <vector>

namespace {

  plat::LogWriter vlog("ftExtension");

  // Read only in scheduleWriteMsg, where it lets new output go out without waiting for the next
  // pass.
  plat::BoolParameter prioritiseFileTransfer(
    "PrioritiseFileTransfer", "Prioritise file transfer over other network traffic", false);

  class OrphanCallback : public ft::Extension::ShareIteratorCallback {
  public:
    void visit(ft::ShareProxy* proxy) override { proxy->detach(); }
  };

}

namespace ft {

  // Until a connection manager is set, the manager getters return null and the handlers drop their
  // messages.
  Extension::Extension() : connectionManager(nullptr), currentShareProxy(nullptr) {}

  // Connections disable their extensions when they end, so the records left
  // here belong to nobody any more.
  Extension::~Extension() {}

  Extension::ConnRecord* Extension::record(rfb::Connection* conn) {
    auto it = connections.find(conn);
    return it == connections.end() ? nullptr : &it->second;
  }

  bool Extension::readMsg(rdr::InStream* is, rfb::Connection* conn) {
    ConnRecord* r = record(conn);
    if (!r) throw plat::Exception("readMsg: unknown connection");
    return r->reader->readMsg(is);
  }

  // Polls the download side first, then the upload side, and stores whether output may remain.
  // That flag decides if scheduleWriteMsg may leave new output to a later pass.
  void Extension::writeReady(rfb::Connection* conn) {
    if (!record(conn)) return;
    bool pending = false;
    if (DownloadManager* d = getDownloadManager(conn)) {
      // Every writer runs on every pass.
      pending = d->writeAborts() || pending;
      // The call stands left of the || on purpose: with pending first, a true value would skip the
      // writer.
      pending = d->writeReleases() || pending;
      pending = d->writeListingRequest() || pending;
      pending = d->writeRequests() || pending;
      pending = d->writeRenewals() || pending;
    }
    if (UploadManager* u = getUploadManager(conn)) {
      // Withdrawals and listings count as pending once written, so a further pass is expected even
      // if nothing else is queued.
      if (u->hasPendingWithdrawal(conn)) {
        u->writeWithdrawals(conn);
        pending = true;
      }
      if (u->moreListingPending(conn)) {
        u->writeListing(conn);
        pending = true;
      }
      if (u->checkFlow(conn)) pending = u->writeUploads(conn) || pending;
    }
    // Looked up again instead of kept from the start, since the record may have gone while the
    // writers ran.
    if (ConnRecord* r = record(conn)) r->pending = pending;
  }

  // Switching on does nothing here: the record waits until the peer announces the name.
  void Extension::enabled(rfb::Connection* conn, bool on) {
    if (!on) connectionRemoved(conn);
  }

  void Extension::peerExtension(rfb::Connection* conn, const char* extName, bool on) {
    if (!extName || strcmp(extName, name()) != 0) return;
    // The record is made before the listeners run and removed after them, so in both directions a
    // listener can still reach the connection's managers and writer.
    if (on) connectionAdded(conn);
    plat::MutexLock lock(listenerMutex);
    // The listeners are copied because a callback may add or remove some. One removed during the
    // round is skipped by the count check, and one added waits for the next change.
    std::vector<PeerCallback*> list(peerCallbacks.begin(), peerCallbacks.end());
    for (PeerCallback* cb : list)
      if (peerCallbacks.count(cb)) cb->peerExtensionChanged(conn, on);
    if (!on) {
      if (ConnRecord* r = record(conn)) {
        r->reader->resetInflate();
        r->writer->resetDeflate();
      }
      connectionRemoved(conn);
    }
  }

  void Extension::connectionAdded(rfb::Connection* conn) {
    // A repeated announcement finds the existing record: reader and writer are replaced, while the
    // managers and the pending flag stay.
    ConnRecord& r = connections[conn];
    r.reader.reset(new MsgReader(conn, this));
    r.writer.reset(new MsgWriter(conn, this));
  }

  // Uses the stored pointers, not the getters, which would create managers just to destroy them.
  // The uploads end first, then both managers are handed back, either of which may be null, and
  // only then does the record go, taking reader and writer with it.
  void Extension::connectionRemoved(rfb::Connection* conn) {
    ConnRecord* r = record(conn);
    if (!r) return;
    if (r->upload) {
      r->upload->connectionClosed(conn);
      r->upload->abortAll(conn);
    }
    if (connectionManager) connectionManager->destroyManagers(r->upload, r->download);
    connections.erase(conn);
  }

  // Unlike the manager getters, this treats an unknown connection as a fatal error, so callers
  // must know that the record exists.
  MsgWriter* Extension::getMsgWriter(rfb::Connection* conn) {
    auto cit = connections.find(conn);
    if (cit == connections.end())
      plat::fatalError(plat::AssertionFail("cit != connections.end()", "libs/ft/Extension", 207));
    return cit->second.writer.get();
  }

  UploadManager* Extension::getUploadManager(rfb::Connection* conn) {
    ConnRecord* r = record(conn);
    if (!r) return nullptr;
    // Created on first use and kept in the record; a null result is not remembered, so the next
    // call tries again. Several connections may hold the same upload manager, which
    // notifyUploadManager relies on.
    if (!r->upload && connectionManager) r->upload = connectionManager->getUploadManager(this, conn);
    return r->upload;
  }

  DownloadManager* Extension::getDownloadManager(rfb::Connection* conn) {
    ConnRecord* r = record(conn);
    if (!r) return nullptr;
    if (!r->download && connectionManager)
      r->download = connectionManager->createDownloadManager(this, conn);
    return r->download;
  }

  // Asking goes through the getters, so it can itself create the managers of a known connection.
  bool Extension::isBusy(rfb::Connection* conn) {
    DownloadManager* d = getDownloadManager(conn);
    if (d && d->isBusy()) return true;
    UploadManager* u = getUploadManager(conn);
    return u && u->isBusy();
  }

  void Extension::scheduleWriteMsg(rfb::Connection* conn) {
    ConnRecord* r = record(conn);
    if (!r) throw plat::Exception("scheduleWriteMsg: unknown connection");
    // If the last pass left output pending, a later pass will pick up the new output too. For
    // example, a first request finds pending false and writes at once; if that pass sets pending,
    // a second request just stays queued.
    if (prioritiseFileTransfer || !r->pending) writeReady(conn);
  }

  void Extension::notifyUploadManager(UploadManager* upload) { notifyUploadManager(upload, true); }

  void Extension::notifyUploadManagerUnchecked(UploadManager* upload) {
    notifyUploadManager(upload, false);
  }

  void Extension::notifyUploadManager(UploadManager* upload, bool checked) {
    // Connections are gathered first because advertising may change the map being walked; those
    // gone by their turn are skipped.
    std::vector<rfb::Connection*> list;
    for (auto& c : connections)
      if (getUploadManager(c.first) == upload) list.push_back(c.first);
    for (rfb::Connection* conn : list) {
      if (!record(conn)) continue;
      if (!checked) {
        upload->advertise(conn);
        continue;
      }
      try {
        upload->advertise(conn);
      } catch (plat::Exception& e) {
        // A true result rethrows, which also ends the round for the connections not yet reached.
        if (conn->handleException(e)) throw;
      }
    }
  }

  template <class Callback>
  void Extension::editListeners(std::set<Callback*>& set, Callback* cb, bool add) {
    // The sets make adding a listener twice or removing an absent one harmless.
    plat::MutexLock lock(listenerMutex);
    if (add)
      set.insert(cb);
    else
      set.erase(cb);
  }

  void Extension::addShareCallback(ShareCallback* cb) { editListeners(shareCallbacks, cb, true); }
  void Extension::removeShareCallback(ShareCallback* cb) { editListeners(shareCallbacks, cb, false); }
  void Extension::addPeerCallback(PeerCallback* cb) { editListeners(peerCallbacks, cb, true); }
  void Extension::removePeerCallback(PeerCallback* cb) { editListeners(peerCallbacks, cb, false); }

  void Extension::handleShareCtrl(rfb::Connection* conn, uint32_t seq, uint8_t code,
                                  uint32_t flags) {
    if (!transferAllowed(conn)) return;
    DownloadManager* d = getDownloadManager(conn);
    if (!d) return;
    switch (code) {
    case 0: {
      vlog.info("Received advertisement for share %u", seq);
      // The manager learns of the share before the listeners do, so a listener can already ask it
      // about the share.
      d->shareAdvertised(seq, flags);
      {
        plat::MutexLock lock(listenerMutex);
        std::vector<ShareCallback*> list(shareCallbacks.begin(), shareCallbacks.end());
        for (ShareCallback* cb : list)
          if (shareCallbacks.count(cb)) cb->shareAdvertised(seq, flags);
      }
      scheduleWriteMsg(conn);
      break;
    }
    case 1:
      vlog.info("Received withdrawal for share %u", seq);
      d->shareWithdrawn(seq);
      break;
    default:
      vlog.error("Unexpected share control code: %i", code);
    }
  }

  void Extension::handleReqShare(rfb::Connection* conn, uint32_t seq, const char* relName,
                                 uint32_t depth) {
    if (!transferAllowed(conn)) return;
    UploadManager* u = getUploadManager(conn);
    if (!u) return;
    vlog.info("directory '%s' of share %u requested to depth %u", relName, seq, depth);
    u->listingRequested(conn, seq, relName, depth);
    scheduleWriteMsg(conn);
  }

  void Extension::handleShareDataEOF(rfb::Connection* conn, uint32_t seq) {
    if (!transferAllowed(conn)) return;
    DownloadManager* d = getDownloadManager(conn);
    if (!d) return;
    vlog.info("Received share EOF");
    d->listingComplete(seq);
  }

  void Extension::handleShareData(rfb::Connection* conn, uint32_t, ShareEntry* entry) {
    // Owns the entry from the first line, so the early returns free it; release hands it to the
    // manager only at the end.
    std::unique_ptr<ShareEntry> owned(entry);
    if (!transferAllowed(conn)) return;
    DownloadManager* d = getDownloadManager(conn);
    if (!d) return;
    vlog.debug("  %s %s, size=%i", entry->isDirectory() ? "directory" : "file", entry->name.get(),
               static_cast<int>(entry->size));
    d->addEntry(owned.release());
  }

  void Extension::handleReqFile(rfb::Connection* conn, const char* path, TransferId id,
                                uint64_t window, uint64_t start, uint64_t end, uint8_t flags) {
    if (!transferAllowed(conn)) return;
    UploadManager* u = getUploadManager(conn);
    if (!u) return;
    vlog.info("%llu-%llu of %s requested (%scompressed)", static_cast<unsigned long long>(start),
              static_cast<unsigned long long>(end), path, flags & 1 ? "" : "un");
    u->fileRequested(conn, path, id, window, start, end, flags);
    scheduleWriteMsg(conn);
  }

  void Extension::handleUpdateByteLimit(rfb::Connection* conn, TransferId id, uint64_t limit) {
    if (!transferAllowed(conn)) return;
    UploadManager* u = getUploadManager(conn);
    if (!u) return;
    u->byteLimitUpdated(conn, id, limit);
    scheduleWriteMsg(conn);
  }

  void Extension::handleFileData(rfb::Connection* conn, TransferId id, const uint8_t* data,
                                 int length) {
    if (!transferAllowed(conn)) return;
    if (DownloadManager* d = getDownloadManager(conn)) d->dataReady(id, data, length);
  }

  void Extension::handleFileEOF(rfb::Connection* conn, TransferId id) {
    // Null data with length 0 marks the end of the file for dataReady.
    handleFileData(conn, id, nullptr, 0);
  }

  void Extension::handleFileError(rfb::Connection* conn, TransferId id, const char* text) {
    if (!transferAllowed(conn)) return;
    DownloadManager* d = getDownloadManager(conn);
    if (!d) return;
    vlog.info("Source aborting (%u,%u): %s", id.share, id.file, text);
    // A missing reason gets a standard text, because FileStream::close takes an empty one to mean
    // a complete file.
    d->streamFailed(id, text && *text ? text : DownloadManager::noReasonText);
  }

  void Extension::handleAbortFile(rfb::Connection* conn, TransferId id) {
    if (!transferAllowed(conn)) return;
    UploadManager* u = getUploadManager(conn);
    if (!u) return;
    vlog.info("Sink aborting (%u,%u)", id.share, id.file);
    u->abortUpload(conn, id);
  }

  void Extension::handleReleaseShare(rfb::Connection* conn, uint32_t seq) {
    if (!transferAllowed(conn)) return;
    UploadManager* u = getUploadManager(conn);
    if (!u) return;
    vlog.debug("Remote releasing %u", seq);
    u->releaseShare(conn, seq);
  }

  ShareProxy* Extension::getShareProxy() {
    plat::MutexLock lock(proxyMutex);
    // The reference is added under the lock, so setShareProxy cannot release the proxy between the
    // read and the addRef.
    if (currentShareProxy) currentShareProxy->addRef();
    return currentShareProxy;
  }

  void Extension::setShareProxy(ShareProxy* proxy) {
    ShareProxy* old;
    {
      plat::MutexLock lock(proxyMutex);
      old = currentShareProxy;
      currentShareProxy = proxy;
      // A replaced proxy stays in this set until removeShareProxy, so forEachShareProxy still
      // reaches it.
      if (proxy) shareProxies.insert(proxy);
    }
    {
      plat::MutexLock lock(listenerMutex);
      std::vector<ShareCallback*> list(shareCallbacks.begin(), shareCallbacks.end());
      for (ShareCallback* cb : list) {
        if (!shareCallbacks.count(cb)) continue;
        if (old) cb->shareProxyRemoved(old);
        if (proxy) cb->shareProxyAvailable(proxy);
      }
    }
    // Released last, so the old proxy is still alive while listeners hear of its removal.
    if (old) old->release();
  }

  // Only forgets the pointers: no reference is released and no listener is told.
  void Extension::removeShareProxy(ShareProxy* proxy) {
    plat::MutexLock lock(proxyMutex);
    if (currentShareProxy == proxy) currentShareProxy = nullptr;
    shareProxies.erase(proxy);
  }

  void Extension::forEachShareProxy(DownloadManager* download, ShareIteratorCallback* cb) {
    plat::MutexLock lock(proxyMutex);
    // Copied because a visit may erase a proxy from the set.
    std::set<ShareProxy*> copy = shareProxies;
    for (ShareProxy* p : copy)
      if (p->manager == download) cb->visit(p);
  }

  void Extension::detachShareProxies(DownloadManager* download) {
    plat::MutexLock lock(proxyMutex);
    // Worked out before the visits, since detaching makes the proxy forget its manager. The calls
    // below take proxyMutex again on the same thread, so the mutex must allow that.
    bool current = currentShareProxy && currentShareProxy->manager == download;
    OrphanCallback orphan;
    forEachShareProxy(download, &orphan);
    if (current) setShareProxy(nullptr);
  }

}
