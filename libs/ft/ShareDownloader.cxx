#include "libs/ft/ShareDownloader.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "libs/ft/DiskReserve.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/Extension.h"
#include "libs/ft/LocalTree.h"
#include "libs/ft/MessageCatalogue.h"
#include "libs/ft/ShareProxy.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("ShareDownloader");

  ft::MessageCatalogue catalogue;

  plat::IntParameter ftConcurrency("ftConcurrency",
                                   "The number of concurrent downloads within a single share.", 8,
                                   false, nullptr, 1, INT_MAX);

  std::set<std::string> topLevelNames(ft::ShareProxy* proxy) {
    std::set<std::string> names;
    for (const ft::ShareEntry* e : *proxy) {
      std::string name = e->name.get();
      names.insert(name.substr(0, name.find('/')));
    }
    return names;
  }

  // An empty folder must never turn into "/".
  std::string rootFolder(const char* folder) {
    std::string root = folder ? folder : "";
    if (root.empty()) throw plat::Exception(ft::ShareDownloader::noFolderText);
    if (root.back() != '/') root += '/';
    return root;
  }

  void releaseShare(ft::ShareProxy* proxy) {
    if (!proxy->manager) return;
    proxy->manager->releaseShare(proxy->seq);
    proxy->manager->writeReleases();
  }

}

namespace ft {

  const char* const ShareDownloader::noFolderText =
    "No download directory is configured, and no default could be\n"
    "determined. Please configure a download directory below.";

  ShareDownloader::ShareDownload::ShareDownload(ShareProxy* p, const std::string& root, int concurrency)
    : rootDir(root), proxy(p), slots(static_cast<size_t>(concurrency)), startTime(plat::now()),
      idleSince(startTime) {
    proxy->addRef();
    key.manager = proxy->manager;
    key.seq = proxy->seq;
    for (const ShareEntry* e : *proxy) {
      totalBytes += e->size;
      listed->insert(e->name.get());
    }
  }

  ShareDownloader::ShareDownload::~ShareDownload() { proxy->release(); }

  ShareDownloader::ShareDownloader() : callback(nullptr) {}

  ShareDownloader::~ShareDownloader() {
    while (!downloads.empty()) cancel(downloads.front()->key);
    // A cancelled file reports its end here, which finds it no more.
    std::map<FileStream*, Orphan> left;
    left.swap(orphans);
    for (const auto& o : left) o.second.manager->cancelDownload(o.second.id);
    for (const auto& o : left) clearEmpty(o.second.tree);
  }

  void ShareDownloader::report(const DownloadKey& key, const std::set<std::string>& topLevel,
                               const char* rootDir) {
    if (!callback) return;
    callback->downloadAdded(key, topLevel);
    callback->setRootDir(key, rootDir);
  }

  void ShareDownloader::startDownload(ShareProxy* proxy, const char* folder) {
    std::string root = rootFolder(folder);
    if (proxy->empty()) {
      // Nothing to show or fetch: the share is done with at once.
      releaseShare(proxy);
      return;
    }
    replaceEarlier(proxy);
    std::unique_ptr<ShareDownload> d(new ShareDownload(proxy, root, ftConcurrency));
    if (callback) callback->downloadAdded(d->key, topLevelNames(proxy));
    ShareDownload* raw = d.get();
    downloads.push_back(std::move(d));
    bool running = true;
    for (size_t i = 0; i < raw->slots.size() && running && !raw->stopped; i++)
      running = startFiles(raw, i);
    DownloadKey key = raw->key;
    if (!running) downloads.erase(find(raw));
    if (callback) callback->setRootDir(key, root.c_str());
  }

  void ShareDownloader::addCancelledDownload(ShareProxy* proxy, const char* folder) {
    std::string root = rootFolder(folder);
    if (proxy->empty()) return;
    DownloadKey key{proxy->manager, proxy->seq};
    replaceEarlier(proxy);
    report(key, topLevelNames(proxy), root.c_str());
    if (callback)
      callback->downloadStopped(key, LOC_TRANSLATE("ft_downloadsdialog_status_cancelled"), false);
  }

  void ShareDownloader::stop(ShareDownload* d, const char* text) {
    d->stopped = true;
    clearEmpty(d->tree);
    if (callback) callback->downloadStopped(d->key, text, true);
  }

  void ShareDownloader::clearEmpty(const std::shared_ptr<LocalTree>& tree) {
    if (tree) tree->removeEmpty();
  }

  bool ShareDownloader::startFiles(ShareDownload* d, size_t slot) {
    try {
      for (;;) {
        if (static_cast<size_t>(d->nextFile) >= d->proxy->size()) {
          for (const FileSlot& s : d->slots)
            if (s.stream) return true;
          completeDownload(d);
          return false;
        }
        const ShareEntry* entry = (*d->proxy)[static_cast<size_t>(d->nextFile)];
        std::string name = entry->name.get();
        if (callback) callback->fileStarted(d->key, name.c_str());
        plat::String failure;
        try {
          reserveNames(d, name, !entry->isDirectory(), maxTries);
        } catch (plat::SystemException& e) {
          failure = plat::String(e.error == EAGAIN
                                   ? "Storage device is not ready or media/disk is not present."
                                   : e.str());
        } catch (plat::Exception& e) {
          failure = plat::String(e.str());
        }
        if (failure.get()) {
          stop(d, failure.get());
          return true;
        }
        std::string mapped = mappedPath(d, name);
        std::string local = d->rootDir + mapped;
        // Before anything is made: a server chooses the sizes and the
        // number of the items.
        DiskReserve::check(d->tree->descriptor(), local.c_str(),
                           entry->isDirectory() ? 0 : entry->size);
        if (entry->isDirectory()) {
          d->tree->makeFolder(mapped, FileStream::permissions(*entry));
          if (callback) callback->setIconPath(d->key, local.c_str());
          d->nextFile++;
          continue;
        }
        DownloadManager* manager = d->proxy->manager;
        if (!manager) throw plat::Exception(LOC_TRANSLATE("ft_downloadsdialog_status_cancelled"));
        TransferId id{d->proxy->seq, static_cast<uint32_t>(d->nextFile)};
        // A second download of a share still being fetched would share its
        // transfer ids: refused before its file is touched. A paused file
        // whose end has come holds its id here after the manager let it go.
        if (manager->hasStream(id) || inFlight(d->key, d->nextFile))
          throw plat::Exception(DownloadManager::takenIdText);
        std::string leaf;
        int folder = d->tree->openParent(mapped, &leaf);
        // A temporary name beside a name the share lists would be in its way.
        std::string remoteFolder = name.substr(0, name.rfind('/') + 1);
        std::string localFolder = local.substr(0, local.size() - leaf.size());
        // The filter holds no pointer to the download, which a failure may
        // end while the file goes on.
        std::shared_ptr<const std::set<std::string>> listed = d->listed;
        auto reserved = [this, listed, remoteFolder, localFolder](const std::string& part) {
          return listed->count(remoteFolder + part) || pathInFlight(localFolder + part);
        };
        FileStream* stream;
        try {
          stream = new FileStream(folder, leaf.c_str(), local.c_str(), *entry, this, reserved);
        } catch (...) {
          close(folder);
          throw;
        }
        d->slots[slot] = FileSlot{stream, d->nextFile, 0, local};
        manager->addRequest(id, stream);
        manager->requestFile(id, name.c_str(), 0, UINT64_MAX);
        manager->writeRequests();
        d->nextFile++;
        if (callback) callback->setIconPath(d->key, local.c_str());
        return true;
      }
    } catch (plat::Exception& e) {
      stop(d, e.str());
      return true;
    }
  }

  void ShareDownloader::completeDownload(ShareDownload* d) {
    if (d->tree) d->tree->finish();
    int64_t elapsed = plat::now() - d->startTime;
    uint64_t ticks = elapsed > 0 ? static_cast<uint64_t>(elapsed) : 1;
    plat::DString rate = loc::byteRateText(d->totalBytes * 10000000 / ticks);
    vlog.info("Download complete. Average speed %s.", rate.data() ? rate.data() : "");
    vlog.debug("Idle time: %ims (%i%%)", static_cast<int>(d->idleTime / 10000),
               static_cast<int>(d->idleTime * 100 / ticks));
    if (callback) callback->downloadComplete(d->key);
    releaseShare(d->proxy);
  }

  void ShareDownloader::reserveNames(ShareDownload* d, const std::string& path, bool isFile,
                                     int tries) {
    size_t end = 0;
    do {
      end = path.find('/', end + 1);
      std::string part = path.substr(0, end);
      if (!d->plainNames.count(part) && !d->renames.count(part))
        makeUniqueName(d, part, isFile && end == std::string::npos, tries);
    } while (end != std::string::npos);
  }

  void ShareDownloader::makeUniqueName(ShareDownload* d, const std::string& part, bool isFile,
                                       int tries) {
    if (!d->tree) {
      plat::mkDirs(d->rootDir.c_str(), true, false);
      d->tree = std::make_shared<LocalTree>(d->rootDir.c_str());
    }
    // A file still being received by another download holds its name too;
    // a temporary name holds none: one of a file in flight here moves
    // aside.
    auto taken = [this, d, isFile](const std::string& rel) {
      std::string local = d->rootDir + rel;
      if (isFile && pathInFlight(local)) return true;
      if (!d->tree->exists(rel)) return false;
      FileStream* owner = partOwner(local);
      return !owner || !owner->movePart();
    };
    std::string mapped = mappedPath(d, part);
    if (!taken(mapped)) {
      d->plainNames.insert(part);
      return;
    }
    for (int i = 1; i <= tries; i++) {
      std::string candidate = FileStream::numberedName(mapped, i);
      if (!taken(candidate)) {
        d->renames[part] = candidate;
        return;
      }
    }
    throw plat::Exception("Too many name clashes");
  }

  std::string ShareDownloader::mappedPath(const ShareDownload* d, const std::string& path) {
    size_t end = path.size();
    for (;;) {
      auto it = d->renames.find(path.substr(0, end));
      if (it != d->renames.end()) return it->second + path.substr(end);
      if (end == 0) return path;
      end = path.rfind('/', end - 1);
      if (end == std::string::npos) return path;
    }
  }

  ShareDownloader::Downloads::iterator ShareDownloader::find(FileStream* stream, FileSlot** slot) {
    for (auto it = downloads.begin(); it != downloads.end(); ++it)
      for (FileSlot& s : (*it)->slots)
        if (s.stream == stream) {
          *slot = &s;
          return it;
        }
    return downloads.end();
  }

  bool ShareDownloader::pathInFlight(const std::string& path) const {
    for (const auto& d : downloads)
      for (const FileSlot& s : d->slots)
        if (s.stream && path == s.stream->localPath()) return true;
    for (const auto& o : orphans)
      if (path == o.first->localPath()) return true;
    return false;
  }

  FileStream* ShareDownloader::partOwner(const std::string& path) const {
    for (const auto& d : downloads)
      for (const FileSlot& s : d->slots)
        if (s.stream && path == s.stream->partPath()) return s.stream;
    for (const auto& o : orphans)
      if (path == o.first->partPath()) return o.first;
    return nullptr;
  }

  bool ShareDownloader::inFlight(const DownloadKey& key, int file) const {
    for (const auto& d : downloads)
      if (d->key == key)
        for (const FileSlot& s : d->slots)
          if (s.stream && s.file == file) return true;
    return false;
  }

  ShareDownloader::Downloads::iterator ShareDownloader::find(const ShareDownload* d) {
    for (auto it = downloads.begin(); it != downloads.end(); ++it)
      if (it->get() == d) return it;
    return downloads.end();
  }

  void ShareDownloader::progress(FileStream* stream, uint64_t written) {
    FileSlot* slot;
    auto it = find(stream, &slot);
    if (it == downloads.end()) return;
    ShareDownload* d = it->get();
    if (d->idleSince) {
      d->idleTime += static_cast<uint64_t>(plat::now() - d->idleSince);
      d->idleSince = 0;
    }
    slot->bytes = written;
    uint64_t done = d->bytesDone;
    for (const FileSlot& s : d->slots) done += s.bytes;
    // A stopped download's row shows why until Retry, whatever files still
    // come.
    if (callback && !d->stopped)
      callback->progress(d->key, done, d->totalBytes, static_cast<uint64_t>(d->nextFile - 1),
                         d->proxy->size());
  }

  void ShareDownloader::stalled(FileStream* stream, const char* text) {
    FileSlot* slot;
    auto it = find(stream, &slot);
    if (it == downloads.end()) return;
    DownloadKey key = (*it)->key;
    pause(key);
    if (callback) callback->downloadStopped(key, text, true);
  }

  void ShareDownloader::complete(FileStream* stream) {
    FileSlot* slot;
    auto it = find(stream, &slot);
    if (it == downloads.end()) {
      orphans.erase(stream);
      return;
    }
    ShareDownload* d = it->get();
    if (callback && slot->local != stream->localPath())
      callback->fileRenamed(d->key, slot->local.c_str(), stream->localPath());
    d->bytesDone += slot->bytes;
    *slot = FileSlot();
    bool running = d->stopped || startFiles(d, static_cast<size_t>(slot - d->slots.data()));
    bool flowing = false, inFlight = false;
    for (const FileSlot& s : d->slots) {
      flowing = flowing || s.bytes > 0;
      inFlight = inFlight || s.stream;
    }
    if (!flowing) d->idleSince = plat::now();
    if (!running || (!inFlight && !d->stopped)) downloads.erase(it);
  }

  void ShareDownloader::failed(FileStream* stream, const char* text) {
    FileSlot* slot;
    auto it = find(stream, &slot);
    if (it == downloads.end()) {
      auto orphan = orphans.find(stream);
      if (orphan == orphans.end()) return;
      std::shared_ptr<LocalTree> tree = orphan->second.tree;
      orphans.erase(orphan);
      clearEmpty(tree);
      return;
    }
    // Taken out first: the report may end the row, and the other streams
    // then find no download.
    std::unique_ptr<ShareDownload> d = std::move(*it);
    downloads.erase(it);
    *slot = FileSlot();
    // The others run to their end.
    DownloadManager* manager = d->proxy->manager;
    for (FileSlot& s : d->slots) {
      FileStream* left = s.stream;
      if (!left) continue;
      Orphan orphan{manager, TransferId{d->proxy->seq, static_cast<uint32_t>(s.file)}, d->tree};
      s = FileSlot();
      if (left->paused)
        carryOn(left, orphan);
      else if (manager)
        orphans[left] = orphan;
    }
    clearEmpty(d->tree);
    if (callback) callback->downloadStopped(d->key, text, false);
  }

  // No row is left to resume a paused file: it goes on now, and what cannot
  // (a disk with no room, a failed write, a connection gone before its end
  // came) ends.
  void ShareDownloader::carryOn(FileStream* stream, const Orphan& orphan) {
    orphans[stream] = orphan;
    stream->paused = false;
    bool open = stream->flush();
    // Its end may have come while it was paused: then the flush carried it out.
    if (!orphans.count(stream)) return;
    if (open && orphan.manager) {
      orphan.manager->writeRenewals();
      return;
    }
    plat::String text(stream->refusal() ? stream->refusal() : DownloadManager::cancelledText);
    if (!orphan.manager || !orphan.manager->cancelDownload(orphan.id, text.get())) stream->close(text.get());
  }

  void ShareDownloader::pause(const DownloadKey& key) {
    for (auto& d : downloads)
      if (d->key == key)
        for (FileSlot& s : d->slots)
          if (s.stream) s.stream->paused = true;
  }

  bool ShareDownloader::resume(const DownloadKey& key) {
    std::vector<ShareDownload*> matching;
    for (auto& d : downloads)
      if (d->key == key) matching.push_back(d.get());
    // By file number: a stream that completes may free its slot for the
    // next file, and may even end the download.
    auto streamOf = [this](ShareDownload* d, int file) -> FileStream* {
      if (find(d) == downloads.end()) return nullptr;
      for (const FileSlot& s : d->slots)
        if (s.stream && s.file == file) return s.stream;
      return nullptr;
    };
    bool resumed = false;
    for (ShareDownload* d : matching) {
      if (find(d) == downloads.end()) continue;
      bool wasStopped = d->stopped;
      std::vector<int> files;
      for (const FileSlot& s : d->slots)
        if (s.stream) files.push_back(s.file);
      for (int file : files) {
        FileStream* stream = streamOf(d, file);
        if (!stream) continue;
        stream->paused = false;
        resumed = true;
        // False also when the flush carried out an end that came while
        // paused; only a stream still there failed to write.
        if (!stream->flush() && streamOf(d, file)) {
          // A disk with no room ends the file, and with it the download.
          if (stream->refusal()) {
            plat::String text(stream->refusal());
            endStream(d, stream, file, text.get());
          }
          return false;
        }
        if (find(d) == downloads.end()) break;
        if (d->proxy->manager) d->proxy->manager->writeRenewals();
      }
      auto it = find(d);
      // A stop that a completing file's successor met here waits for Retry.
      if (it == downloads.end() || !wasStopped || !d->stopped) continue;
      d->stopped = false;
      resumed = true;
      try {
        if (d->tree) d->tree->restore();
      } catch (plat::Exception& e) {
        stop(d, e.str());
        continue;
      }
      bool running = true;
      for (size_t i = 0; i < d->slots.size() && running && !d->stopped; i++)
        if (!d->slots[i].stream) running = startFiles(d, i);
      if (!running) downloads.erase(it);
    }
    return resumed;
  }

  // A share numbered as one still downloading, from another listing (the
  // server offered it again, or a new session's manager took the old one's
  // place): the earlier download is out of date, and leaves with its row;
  // its file numbers, which the server now gives the new share's files, are
  // the new one's. A second download of the same listing is refused as
  // before, by the file numbers it would share.
  void ShareDownloader::replaceEarlier(ShareProxy* proxy) {
    for (auto& d : downloads)
      if (d->key == DownloadKey{proxy->manager, proxy->seq} && d->proxy != proxy) {
        cancel(d->key);
        return;
      }
  }

  void ShareDownloader::cancel(const DownloadKey& key) {
    auto it = downloads.begin();
    while (it != downloads.end() && !((*it)->key == key)) ++it;
    if (it == downloads.end()) return;
    std::unique_ptr<ShareDownload> d = std::move(*it);
    downloads.erase(it);
    cancelStreams(d.get());
    clearEmpty(d->tree);
    releaseShare(d->proxy);
  }

  // The download has left the list, so its streams' reports find nothing.
  // A stream the manager no longer has (its connection is gone, or its end
  // came while it was paused) is closed here: nothing else would.
  void ShareDownloader::cancelStreams(ShareDownload* d) {
    for (FileSlot& s : d->slots) {
      FileStream* stream = s.stream;
      if (!stream) continue;
      int file = s.file;
      s = FileSlot();
      stream->paused = false;
      endStream(d, stream, file, DownloadManager::cancelledText);
    }
  }

  void ShareDownloader::endStream(ShareDownload* d, FileStream* stream, int file, const char* text) {
    TransferId id{d->proxy->seq, static_cast<uint32_t>(file)};
    DownloadManager* manager = d->proxy->manager;
    if (!manager || !manager->cancelDownload(id, text)) stream->close(text);
  }

  void ShareDownloader::showError(const char* text) {
    if (callback) callback->showError(text);
  }

}
