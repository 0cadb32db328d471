/*
 * Starts a download for each active share that becomes available. With a fixed folder the download
 * starts at once; in ask mode the share waits in a list until the callback's owner answers with
 * download or forget. Each list entry owns one reference to its proxy, released by forget or by
 * the destructor. Errors on the way are logged and shown as a missing folder.
 */
#include "libs/ft/ActiveShareAutoDownloader.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "libs/ft/ShareProxy.h"

#include <cstdlib>
#include <cstring>

namespace {

  plat::LogWriter vlog("AutoDownloader");

  plat::StringParameter fetchDir("FetchDir", plat::TextKey("ft_param_fetchdir"), "");

  // Holds a proxy for the length of a call.
  class ProxyRef {
  public:
    // The proxy must not be null, as it is used right away.
    explicit ProxyRef(ft::ShareProxy* p) : proxy(p) { proxy->addRef(); }
    ~ProxyRef() { proxy->release(); }
    ProxyRef(const ProxyRef&) = delete;
    ProxyRef& operator=(const ProxyRef&) = delete;
  private:
    ft::ShareProxy* proxy;
  };

}

namespace ft {

  plat::String getDefaultFetchDir() {
    if (const char* desktop = getenv("XDG_DESKTOP_DIR")) return plat::String(desktop);
    plat::DString path("$HOME/Desktop", nullptr, true);
    return path.release();
  }

  bool isFetchDirAsk() { return strcmp(fetchDir.getValueText(), "?") == 0; }

  plat::String getFetchDir() {
    const char* value = fetchDir.getValueText();
    if (value && *value) return plat::String(value);
    return getDefaultFetchDir();
  }

  ActiveShareAutoDownloader::ActiveShareAutoDownloader(Extension* ext, GetDirCallback* callback)
    : extension(ext), getDir(callback) {
    if (extension) extension->addShareCallback(this);
  }

  ActiveShareAutoDownloader::~ActiveShareAutoDownloader() {
    // Unregistered first, so that no new share arrives while the waiting ones are released.
    if (extension) extension->removeShareCallback(this);
    for (ShareProxy* proxy : pending) proxy->release();
  }

  void ActiveShareAutoDownloader::shareAdvertised(uint32_t, uint32_t) {}

  void ActiveShareAutoDownloader::shareProxyRemoved(ShareProxy*) {}

  void ActiveShareAutoDownloader::shareProxyAvailable(ShareProxy* proxy) {
    // Bit 0 marks an active share: flags of 3 go on, flags of 2 stop here.
    if (!(proxy->flags & 1)) return;
    try {
      if (isFetchDirAsk()) {
        if (!getDir) throw plat::Exception("fetchDir configured for 'Ask every time' but no callback");
        // The reference and the entry come before the question, because the callback may answer
        // from within askDirectory, and download and forget look for the entry.
        proxy->addRef();
        pending.push_back(proxy);
        getDir->askDirectory(proxy);
      } else {
        download(proxy, getFetchDir().get());
      }
    } catch (plat::Exception& e) {
      vlog.error("%s", e.str());
      // Drops the entry if the failure came after it was added; otherwise nothing is found and
      // nothing happens.
      forget(proxy);
      downloader.showError(ShareDownloader::noFolderText);
    }
  }

  void ActiveShareAutoDownloader::download(ShareProxy* proxy, const char* folder) {
    // forget may release the last other reference, so this one keeps the proxy alive until the
    // download has been started.
    ProxyRef hold(proxy);
    forget(proxy);
    if (proxy->manager)
      downloader.startDownload(proxy, folder);
    else
      downloader.addCancelledDownload(proxy, folder);
  }

  void ActiveShareAutoDownloader::forget(ShareProxy* proxy) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (*it != proxy) continue;
      // Erased before the release, so the list never holds a pointer to a proxy that is gone. A
      // share that never waited is simply not found.
      pending.erase(it);
      proxy->release();
      return;
    }
  }

}
