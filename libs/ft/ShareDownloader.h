#ifndef LIBS_FT_SHAREDOWNLOADER_H
#define LIBS_FT_SHAREDOWNLOADER_H

#include "libs/ft/FileStream.h"
#include "libs/ft/TransferId.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ft {

  class DownloadManager;
  class LocalTree;
  class ShareProxy;

  // One download of a share: the connection's download manager and the
  // share's number.
  struct DownloadKey {
    DownloadManager* manager = nullptr;
    uint64_t seq = 0;

    bool operator<(const DownloadKey& o) const {
      if (manager != o.manager) return std::less<DownloadManager*>()(manager, o.manager);
      return seq < o.seq;
    }
    bool operator==(const DownloadKey& o) const { return manager == o.manager && seq == o.seq; }
  };

  // Copies the whole tree of a share into a local folder, with at most
  // ftConcurrency files in flight, never over anything that exists: a
  // top-level item whose name is taken gets "name (n)". Reports to the
  // downloads window and carries out its pause, resume and cancel.
  class ShareDownloader : public FileStream::Callback {
  public:
    class SDCallback {
    public:
      virtual ~SDCallback() {}
      // topLevel: the first path component of every entry.
      virtual void downloadAdded(const DownloadKey& key, const std::set<std::string>& topLevel) = 0;
      // The local root folder, ending in '/'.
      virtual void setRootDir(const DownloadKey& key, const char* path) = 0;
      virtual void fileStarted(const DownloadKey& key, const char* name) = 0;
      // An item was just created.
      virtual void setIconPath(const DownloadKey& key, const char* path) = 0;
      virtual void downloadStopped(const DownloadKey& key, const char* text, bool canRetry) = 0;
      virtual void showError(const char* text) = 0;
      virtual void progress(const DownloadKey& key, uint64_t bytesDone, uint64_t totalBytes,
                            uint64_t filesStarted, uint64_t fileCount) = 0;
      virtual void downloadComplete(const DownloadKey& key) = 0;
      // A complete file took another name than planned, as its own was
      // taken meanwhile.
      virtual void fileRenamed(const DownloadKey& /*key*/, const char* /*from*/, const char* /*to*/) {}
    };

    // Reported when the folder to download into is the empty text.
    static const char* const noFolderText;
    static constexpr int maxTries = 1000;

    ShareDownloader();
    // Cancels what is still in flight, so that no stream calls back.
    ~ShareDownloader() override;
    ShareDownloader(const ShareDownloader&) = delete;
    ShareDownloader& operator=(const ShareDownloader&) = delete;

    void setCallback(SDCallback* cb) { callback = cb; }
    // Throws noFolderText for an empty folder.
    void startDownload(ShareProxy* proxy, const char* folder);
    // The share's connection went before the download could start: only a
    // cancelled row.
    void addCancelledDownload(ShareProxy* proxy, const char* folder);
    void pause(const DownloadKey& key);
    // False when no stream could be resumed or a buffered write failed again.
    bool resume(const DownloadKey& key);
    void cancel(const DownloadKey& key);
    void showError(const char* text);

    void progress(FileStream* stream, uint64_t written) override;
    void stalled(FileStream* stream, const char* text) override;
    void complete(FileStream* stream) override;
    void failed(FileStream* stream, const char* text) override;

  private:
    struct FileSlot {
      FileStream* stream = nullptr;
      int file = -1;
      uint64_t bytes = 0;
      // The local path planned for the file.
      std::string local;
    };
    struct ShareDownload {
      ShareDownload(ShareProxy* proxy, const std::string& rootDir, int concurrency);
      ~ShareDownload();
      ShareDownload(const ShareDownload&) = delete;
      ShareDownload& operator=(const ShareDownload&) = delete;

      DownloadKey key;
      std::string rootDir;
      ShareProxy* proxy;
      int nextFile = 0;
      uint64_t totalBytes = 0;
      uint64_t bytesDone = 0;
      std::vector<FileSlot> slots;
      int64_t startTime;
      int64_t idleSince;
      uint64_t idleTime = 0;
      std::map<std::string, std::string> renames;
      std::set<std::string> plainNames;
      // Every name the share lists; shared with its streams' name filters,
      // which may outlive the download.
      std::shared_ptr<std::set<std::string>> listed = std::make_shared<std::set<std::string>>();
      // Shared with the files a failed download leaves running.
      std::shared_ptr<LocalTree> tree;
      // Stopped by a local error: kept, and restarted at nextFile by resume.
      bool stopped = false;
    };
    using Downloads = std::list<std::unique_ptr<ShareDownload>>;

    void replaceEarlier(ShareProxy* proxy);
    // False once the download is complete.
    bool startFiles(ShareDownload* d, size_t slot);
    void completeDownload(ShareDownload* d);
    void stop(ShareDownload* d, const char* text);
    // Removes the folders the download made and left empty.
    static void clearEmpty(const std::shared_ptr<LocalTree>& tree);
    void cancelStreams(ShareDownload* d);
    struct Orphan;
    // Goes on with a paused file its failed download left.
    void carryOn(FileStream* stream, const Orphan& orphan);
    // Aborts the file's transfer and closes its stream with the text.
    void endStream(ShareDownload* d, FileStream* stream, int file, const char* text);
    // isFile: the path's last part also clashes with the name the file
    // would be received under.
    void reserveNames(ShareDownload* d, const std::string& path, bool isFile, int tries);
    void makeUniqueName(ShareDownload* d, const std::string& part, bool isFile, int tries);
    // Relative to the root folder, with the new names of renamed items.
    static std::string mappedPath(const ShareDownload* d, const std::string& path);
    Downloads::iterator find(FileStream* stream, FileSlot** slot);
    Downloads::iterator find(const ShareDownload* d);
    // Whether a download of the key holds a stream for the file.
    bool inFlight(const DownloadKey& key, int file) const;
    // Whether a file in flight will take that local path once complete.
    bool pathInFlight(const std::string& path) const;
    // The file in flight received under that local path, if any.
    FileStream* partOwner(const std::string& path) const;
    void report(const DownloadKey& key, const std::set<std::string>& topLevel, const char* rootDir);

    SDCallback* callback;
    Downloads downloads;
    // The files a failed download left running to their end: they still
    // call back, so the downloader's end cancels them.
    struct Orphan {
      DownloadManager* manager;
      TransferId id;
      std::shared_ptr<LocalTree> tree;
    };
    std::map<FileStream*, Orphan> orphans;
  };

}

#endif
