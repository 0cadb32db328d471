#ifndef LIBS_FT_ACTIVESHAREAUTODOWNLOADER_H
#define LIBS_FT_ACTIVESHAREAUTODOWNLOADER_H

#include "lib1/plat/String.h"
#include "libs/ft/Extension.h"
#include "libs/ft/ShareDownloader.h"

#include <list>

namespace ft {

  // How the viewer receives files: every share the server marks active is
  // downloaded at once into FetchDir, or, with FetchDir "?", into a folder
  // the user picks for that share. Other shares are left alone.
  class ActiveShareAutoDownloader : public Extension::ShareCallback {
  public:
    // The file-transfer window asks the user; the answer comes back as
    // download or forget.
    class GetDirCallback {
    public:
      virtual ~GetDirCallback() {}
      virtual void askDirectory(ShareProxy* proxy) = 0;
    };

    // Either may be null.
    ActiveShareAutoDownloader(Extension* extension, GetDirCallback* callback);
    ~ActiveShareAutoDownloader() override;
    ActiveShareAutoDownloader(const ActiveShareAutoDownloader&) = delete;
    ActiveShareAutoDownloader& operator=(const ActiveShareAutoDownloader&) = delete;

    void shareAdvertised(uint32_t seq, uint32_t flags) override;
    void shareProxyAvailable(ShareProxy* proxy) override;
    void shareProxyRemoved(ShareProxy* proxy) override;

    // A folder chosen for a waiting share; a share whose connection has
    // gone only gets a cancelled row.
    void download(ShareProxy* proxy, const char* folder);
    // The question for the share was cancelled.
    void forget(ShareProxy* proxy);

    void setGetDirCallback(GetDirCallback* callback) { getDir = callback; }
    ShareDownloader* getShareDownloader() { return &downloader; }
    // The oldest share waiting for a folder, or null.
    ShareProxy* firstPending() const { return pending.empty() ? nullptr : pending.front(); }

  private:
    ShareDownloader downloader;
    Extension* extension;
    GetDirCallback* getDir;
    std::list<ShareProxy*> pending;
  };

  // XDG_DESKTOP_DIR when set, else $HOME/Desktop; throws when HOME is unset.
  plat::String getDefaultFetchDir();
  bool isFetchDirAsk();
  // FetchDir, or the default folder when it is empty.
  plat::String getFetchDir();

}

#endif
