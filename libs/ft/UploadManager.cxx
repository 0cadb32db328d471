/*
 * Keeps the shares offered to peers and sends the files that peers request from them.
 * startShare(), addFile() and endShare() fill a share in the history; advertise() announces it,
 * listingRequested() opens its listing, and writeListing() sends that in portions up to an end
 * mark. fileRequested() then queues an upload, which writeUploads() sends piece by piece within
 * the peer's byte limit. A message the writer does not take leaves its state unchanged, so a later
 * call tries it again. The history is used under the mutex, which leaveShare() expects its caller
 * to hold.
 */
#include "libs/ft/UploadManager.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/PseudoRandomStream.h"
#include "libs/ft/Extension.h"
#include "libs/ft/MsgWriter.h"
#include "libs/ft/PartialShareEnum.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

  plat::LogWriter vlog("UploadManager");

  // Draws until the number is not 0, as 0 tells the constructor and startShare() to choose a
  // number themselves.
  uint32_t firstSeq() {
    rdr::PseudoRandomStream random(static_cast<uint64_t>(plat::now()));
    uint32_t seq;
    while ((seq = random.readU32()) == 0) {
    }
    return seq;
  }

}

namespace ft {

  UploadManager::UploadManager(Extension* ext, uint32_t first)
    : currentSeq(0), nextSeq(first ? first : firstSeq()), shareEnded(true), extension(ext) {}

  UploadManager::~UploadManager() {}

  uint32_t UploadManager::startShare(uint32_t seq, uint32_t flags) {
    if (seq == 0) {
      seq = nextSeq;
      // After UINT32_MAX comes 1, since 0 is not a share number.
      nextSeq = nextSeq == UINT32_MAX ? 1 : nextSeq + 1;
    }
    currentSeq = seq;
    plat::MutexLock lock(mutex);
    // Shares without a user are dropped here; one that a connection still uses stays, so that its
    // files can still be requested.
    for (auto it = history.begin(); it != history.end();)
      it = it->second->users.empty() ? history.erase(it) : std::next(it);
    // A number already in the history is used again, with its flags replaced and its files and
    // users emptied.
    std::unique_ptr<HistoryShare>& h = history[seq];
    if (!h) h.reset(new HistoryShare);
    h->flags = flags;
    h->files.clear();
    h->users.clear();
    // Offers belong to the share before, so each connection has to be advertised to anew.
    offers.clear();
    shareEnded = false;
    return seq;
  }

  // Until this is set, writeListing() holds back the end mark, and files added meanwhile go out
  // with later calls.
  void UploadManager::endShare() { shareEnded = true; }

  // Takes the proxy in every case: it is freed if no share has been started.
  void UploadManager::addFile(FileProxy* proxy) {
    std::unique_ptr<FileProxy> owned(proxy);
    plat::MutexLock lock(mutex);
    auto it = history.find(currentSeq);
    if (it == history.end()) throw plat::Exception("addFile: no share started");
    it->second->files.push_back(owned.release());
  }

  void UploadManager::advertise(rfb::Connection* conn) {
    ShareOffer& o = offers[conn];
    // A fresh offer forgets how far an earlier listing to this connection had got.
    o = ShareOffer();
    o.seq = currentSeq;
    o.relName = plat::String("");
    writeListing(conn);
  }

  void UploadManager::writePendingListings() {
    std::vector<rfb::Connection*> list;
    // An advertised offer waits for the peer's request; the others still have something to send.
    for (auto& o : offers)
      if (o.second.state != offerAdvertised) list.push_back(o.first);
    for (rfb::Connection* conn : list) writeListing(conn);
  }

  // Does the next step for one connection: announce a new offer, or send more of a requested
  // listing. An offer that waits for the peer's request is left alone.
  void UploadManager::writeListing(rfb::Connection* conn) {
    auto oit = offers.find(conn);
    if (oit == offers.end()) {
      vlog.error("Share uploaded or not pending");
      return;
    }
    ShareOffer& o = oit->second;
    MsgWriter* w = extension->getMsgWriter(conn);
    plat::MutexLock lock(mutex);
    auto hit = history.find(o.seq);
    if (o.state == offerNew) {
      uint32_t flags = hit != history.end() ? hit->second->flags : 0;
      if (w->writeShareCtrl(o.seq, 0, flags)) {
        o.state = offerAdvertised;
        // Only a connection that was really told of the share becomes its user; from then on the
        // share outlives later startShare() calls until that connection leaves it.
        if (hit != history.end()) hit->second->users.insert(conn);
      }
      return;
    }
    if (o.state == offerAdvertised) {
      vlog.error("File list not yet requested");
      return;
    }
    hit = history.find(currentSeq);
    size_t total = hit != history.end() ? hit->second->files.size() : 0;
    vlog.debug("Upload %lu share entries (%smore pending)",
               static_cast<unsigned long>(total - std::min<size_t>(o.sent, total)),
               shareEnded ? "no " : "");
    if (o.sent < total) {
      // The enumeration starts where the last one stopped: if 200 of 500 entries were sent and
      // this call gets to 350, the next one begins there.
      PartialShareEnum entries(&hit->second->files, o.sent, o.relName, o.depth);
      w->writeShareData(o.seq, &entries);
      o.sent = static_cast<uint32_t>(entries.position());
    }
    // The end mark needs an ended share with every entry sent. Once it is written the offer is
    // back in the advertised state, and the peer may request the listing again.
    if (shareEnded && o.sent >= total && w->writeShareDataEOF(o.seq)) o.state = offerAdvertised;
  }

  bool UploadManager::moreListingPending(rfb::Connection* conn) {
    auto oit = offers.find(conn);
    if (oit == offers.end() || oit->second.state == offerAdvertised) return false;
    // A requested listing of an ended share has at least its end mark to write; that of an open
    // share has work only if files were added beyond those sent.
    if (oit->second.state == offerNew || shareEnded) return true;
    plat::MutexLock lock(mutex);
    auto hit = history.find(currentSeq);
    return hit != history.end() && oit->second.sent < hit->second->files.size();
  }

  bool UploadManager::listingRequested(rfb::Connection* conn, uint32_t seq, const char* relName,
                                       uint32_t depth) {
    // Only the current share can be listed; older ones in the history serve file requests alone.
    if (seq != currentSeq) {
      vlog.info("Request for share %i refused", static_cast<int>(seq));
      return false;
    }
    auto oit = offers.find(conn);
    if (oit == offers.end()) {
      vlog.error("Request from unknown connection");
      return false;
    }
    ShareOffer& o = oit->second;
    if (o.state != offerAdvertised) {
      vlog.error("Share request in unexpected state %i", o.state);
      return false;
    }
    o.state = offerListing;
    o.relName = plat::String(relName ? relName : "");
    o.depth = depth;
    o.sent = 0;
    return true;
  }

  // Looks the file up by its exact listed name, in the share the peer gives, which may be an older
  // one. A request that fails is queued too, as an upload with an error and no stream, so that the
  // peer gets an answer through writeUploads().
  bool UploadManager::fileRequested(rfb::Connection* conn, const char* relName, TransferId id,
                                    uint64_t window, uint64_t start, uint64_t end, uint8_t flags) {
    plat::DString error;
    {
      plat::MutexLock lock(mutex);
      FileProxy* file = nullptr;
      auto hit = history.find(id.share);
      if (hit != history.end())
        for (FileProxy* f : hit->second->files)
          if (strcmp(f->name.get(), relName) == 0) {
            file = f;
            break;
          }
      if (!file) {
        error.appendFormat("File not shared: %s", relName);
      } else {
        vlog.debug("Request received for file %s", relName);
        try {
          Upload u;
          u.stream.reset(file->openInStream(start));
          u.relName = plat::String(relName);
          u.id = id;
          u.sent = start;
          // With window 65536 and end 200000, sending stops at 65536 until byteLimitUpdated()
          // raises the limit.
          u.limit = std::min(window, end);
          u.start = start;
          u.end = end;
          // -1 means undecided: the first write looks at the data and sets 1 or 0. Without the
          // request's flag, compression stays off.
          u.compression = flags & 1 ? -1 : 0;
          uploads[conn].push_back(std::move(u));
          return true;
        } catch (plat::Exception& e) {
          vlog.error("%s", e.str());
          error.append(e.str());
        }
      }
    }
    Upload u;
    u.relName = plat::String(relName);
    u.id = id;
    u.error = plat::String(error.str());
    uploads[conn].push_back(std::move(u));
    return false;
  }

  void UploadManager::byteLimitUpdated(rfb::Connection* conn, TransferId id, uint64_t limit) {
    auto cit = uploads.find(conn);
    if (cit != uploads.end())
      for (Upload& u : cit->second)
        if (u.id == id) {
          if (limit < u.sent) vlog.error("upTo decreased but already sent too much");
          // Never beyond the end. A limit below what was already sent takes nothing back; it only
          // holds the upload until the limit passes that point.
          u.limit = std::min(limit, u.end);
          return;
        }
    vlog.debug("Renewal request for non-existent upload");
  }

  // Tells whether writeUploads() has work, and keeps the paused marks up to date. With sent and
  // limit both 65536 and end 200000, an upload is paused and does not count.
  bool UploadManager::checkFlow(rfb::Connection* conn) {
    auto cit = uploads.find(conn);
    if (cit == uploads.end()) return false;
    bool any = false;
    for (Upload& u : cit->second) {
      // Without a stream there is still an error or an end mark to send.
      if (!u.stream) {
        any = true;
        continue;
      }
      if (!u.paused && u.sent == u.limit && u.sent != u.end) {
        u.paused = true;
        vlog.verbose("upload paused");
      } else if (u.paused && u.sent < u.limit) {
        u.paused = false;
        vlog.verbose("upload resuming (%i)", static_cast<int>(u.limit - u.sent));
      }
      // An upload that has reached its end counts too, as its end mark is still to be written.
      if (u.sent == u.end || u.sent < u.limit) any = true;
    }
    return any;
  }

  // Stops after the first upload that makes progress, so that one call sends only a little.
  bool UploadManager::writeUploads(rfb::Connection* conn) {
    auto cit = uploads.find(conn);
    if (cit == uploads.end()) return false;
    UploadList& list = cit->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
      // Uploads with bytes allowed go on, as do those without a stream or at their end; one held
      // by its limit is passed over.
      if (it->stream && it->sent < it->limit) {
      } else if (it->stream && it->sent != it->end) {
        continue;
      }
      // The list may lose the upload, and the connection its list.
      if (writeFileData(conn, it)) return true;
      cit = uploads.find(conn);
      if (cit == uploads.end()) return false;
    }
    return false;
  }

  bool UploadManager::writeFileData(rfb::Connection* conn, UploadList::iterator u) {
    MsgWriter* w = extension->getMsgWriter(conn);
    bool wrote = false;
    // The inner min keeps the subtraction from wrapping when the limit was lowered below sent.
    // With limit 100000 and sent 30000, 70000 bytes are allowed but 65535 are asked for, the most
    // a 16-bit count holds.
    uint64_t amount = std::min<uint64_t>(u->limit - std::min(u->sent, u->limit), 0xffff);
    if (amount && u->stream) {
      try {
        rdr::InStream* is = u->stream.get();
        if (u->compression == -1) {
          if (is->avail() > 0 || is->check(false, 1)) {
            // Decided once for each upload, from at most 1024 bytes at hand; with no data
            // available it is sent uncompressed.
            size_t probe = std::min<size_t>({static_cast<size_t>(amount), is->avail(), 1024});
            u->compression = MsgWriter::isCompressible(is->getPtr(), probe) ? 1 : 0;
          } else {
            u->compression = 0;
          }
        }
        int n = w->writeFileData(u->id, is, static_cast<uint16_t>(amount), u->compression == 1);
        u->sent += static_cast<uint64_t>(n);
        wrote = n > 0;
      } catch (rdr::EndOfStream&) {
        // The file was shorter than the requested end. Making the current position the end lets
        // the end mark below go out in this same call.
        u->limit = u->end = u->sent;
      } catch (plat::Exception& e) {
        vlog.error("file read/network write failed: %s", e.str());
        u->error = plat::String(e.str());
      }
    }
    bool attempted = false, finished = false;
    if (!u->error.isNull()) {
      attempted = true;
      try {
        finished = w->writeFileError(u->id, u->error) != 0;
      } catch (plat::Exception& e) {
        vlog.error("writeFileError failed: %s", e.str());
        // A write that throws counts as done, so that the upload does not try the same message for
        // ever.
        finished = true;
      }
      // Cleared only once written, so an error not taken is sent again later. For an upload
      // without a stream the end mark then follows at once.
      if (finished) u->error = nullptr;
    }
    if (u->error.isNull() && (!u->stream || u->sent == u->end)) {
      attempted = true;
      try {
        finished = w->writeFileEOF(u->id) != 0;
      } catch (plat::Exception& e) {
        vlog.error("writeFileEOF failed: %s", e.str());
        finished = true;
      }
      if (finished) {
        // This destroys the upload, so u must not be used afterwards.
        endUpload(conn, u, false, nullptr);
        return true;
      }
    }
    if (attempted) return finished;
    if (wrote) {
      // Moved to the back, so that uploads of a connection take turns. Splicing keeps the iterator
      // valid.
      UploadList& list = uploads[conn];
      list.splice(list.end(), list, u);
    }
    return wrote;
  }

  // Cancelling closes the stream but keeps the upload queued, so that the text, if any, and the
  // end mark still reach the peer. Otherwise the upload is removed with nothing more sent, and the
  // connection's list goes with its last upload.
  void UploadManager::endUpload(rfb::Connection* conn, UploadList::iterator u, bool cancel,
                                const char* text) {
    u->stream.reset();
    if (cancel) {
      if (text) u->error = plat::String(text);
      return;
    }
    auto cit = uploads.find(conn);
    cit->second.erase(u);
    if (cit->second.empty()) uploads.erase(cit);
  }

  bool UploadManager::abortUpload(rfb::Connection* conn, TransferId id, bool cancel,
                                  const char* text) {
    auto cit = uploads.find(conn);
    if (cit == uploads.end()) return false;
    for (auto it = cit->second.begin(); it != cit->second.end(); ++it)
      if (it->id == id) {
        vlog.info("%s upload", cancel ? "Cancelling" : "Aborting");
        endUpload(conn, it, cancel, text);
        return true;
      }
    return false;
  }

  void UploadManager::abortAll(rfb::Connection* conn, bool cancel) {
    if (cancel) {
      auto cit = uploads.find(conn);
      if (cit == uploads.end()) return;
      // Cancelling erases nothing, so the list can be walked directly.
      for (auto it = cit->second.begin(); it != cit->second.end(); ++it)
        endUpload(conn, it, true, nullptr);
      return;
    }
    // Here each call erases an upload and the last one the list too, so the list is looked up
    // again every time.
    for (;;) {
      auto cit = uploads.find(conn);
      if (cit == uploads.end()) return;
      endUpload(conn, cit->second.begin(), false, nullptr);
    }
  }

  // True when no user remains and the share was removed from the history.
  bool UploadManager::leaveShare(rfb::Connection* conn, uint32_t seq) {
    auto hit = history.find(seq);
    if (hit == history.end()) {
      vlog.debug("Ignoring unknown history sequence number %u", seq);
      return false;
    }
    hit->second->users.erase(conn);
    if (!hit->second->users.empty()) return false;
    history.erase(hit);
    return true;
  }

  bool UploadManager::releaseShare(rfb::Connection* conn, uint32_t seq) {
    plat::MutexLock lock(mutex);
    return leaveShare(conn, seq);
  }

  // Ends the connection's part in shares, offers and withdrawals. Its uploads are not touched
  // here; abortAll() removes those.
  void UploadManager::connectionClosed(rfb::Connection* conn) {
    plat::MutexLock lock(mutex);
    // Only shares the connection uses: the current share may have no user
    // yet and must survive a stranger's end.
    std::vector<uint32_t> seqs;
    // Numbers are collected first because leaveShare() may erase from the history, which would
    // upset this loop.
    for (auto& h : history)
      if (h.second->users.count(conn)) seqs.push_back(h.first);
    for (uint32_t seq : seqs) leaveShare(conn, seq);
    offers.erase(conn);
    // Nothing can be written to a connection that has gone.
    withdrawals.erase(conn);
  }

  void UploadManager::dropShare(rfb::Connection* conn, uint32_t seq) {
    {
      plat::MutexLock lock(mutex);
      leaveShare(conn, seq);
      offers.erase(conn);
      // Noted before the write is tried, so that a withdrawal the writer does not take now is
      // still pending for a later writeWithdrawals().
      withdrawals[conn].insert(seq);
    }
    writeWithdrawals(conn);
  }

  bool UploadManager::hasPendingWithdrawal(rfb::Connection* conn) {
    auto it = withdrawals.find(conn);
    return it != withdrawals.end() && !it->second.empty();
  }

  void UploadManager::writeWithdrawals(rfb::Connection* conn) {
    auto it = withdrawals.find(conn);
    if (it == withdrawals.end()) {
      vlog.error("Share withdrawal not pending");
      return;
    }
    MsgWriter* w = extension->getMsgWriter(conn);
    while (!it->second.empty()) {
      // Stops at the first message not taken: with 3, 5 and 8 pending and 5 refused, 5 and 8
      // remain for the next call.
      if (!w->writeShareCtrl(*it->second.begin(), 1, 0)) break;
      it->second.erase(it->second.begin());
    }
    if (it->second.empty()) withdrawals.erase(it);
  }

}
