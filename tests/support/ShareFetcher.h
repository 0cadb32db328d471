#ifndef TESTS_SUPPORT_SHAREFETCHER_H
#define TESTS_SUPPORT_SHAREFETCHER_H

// Header only: the fixture library links no project library, and the
// file-transfer engine comes from one.

#include "libs/ft/DownloadManager.h"
#include "libs/ft/Extension.h"
#include "libs/ft/FileStream.h"
#include "libs/ft/ShareProxy.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace zortest {

// Fetches every share the viewer's engine offers into a folder, as the
// viewer's own downloader will: folders first, then each file into a file
// stream, all requested at once. Ends the proxy when every file is in.
class ShareFetcher : public ft::Extension::ShareCallback, public ft::FileStream::Callback {
public:
  ShareFetcher(ft::Extension* ext, std::string folder) : ext_(ext), folder_(std::move(folder))
  {
    ext_->addShareCallback(this);
  }
  ~ShareFetcher() override
  {
    ext_->removeShareCallback(this);
    if (proxy_)
      proxy_->release();
  }

  void shareAdvertised(uint32_t, uint32_t) override {}
  void shareProxyRemoved(ft::ShareProxy*) override {}
  void shareProxyAvailable(ft::ShareProxy* proxy) override
  {
    if (proxy_)
      return;
    proxy->addRef();
    proxy_ = proxy;
    ft::DownloadManager* d = proxy->manager;
    uint32_t number = 0;
    for (ft::ShareEntry* e : *proxy) {
      std::string path = folder_ + "/" + e->name.get();
      if (e->isDirectory()) {
        mkdir(path.c_str(), 0700);
        ft::FileStream::setPermissions(path.c_str(), *e);
        continue;
      }
      ft::TransferId id{proxy->seq, ++number};
      d->addRequest(id, new ft::FileStream(path.c_str(), *e, this));
      d->requestFile(id, e->name.get(), 0, UINT64_MAX);
      pending_++;
    }
    d->writeRequests();
    finishIfDone();
  }

  void progress(ft::FileStream*, uint64_t) override {}
  void stalled(ft::FileStream*, const char* text) override { failures.push_back(text); }
  void complete(ft::FileStream*) override
  {
    pending_--;
    finishIfDone();
  }
  void failed(ft::FileStream*, const char* text) override
  {
    failures.push_back(text);
    pending_--;
    finishIfDone();
  }

  // Every file of a share arrived or failed.
  bool done() const { return finished_; }
  std::vector<std::string> failures;

private:
  void finishIfDone()
  {
    if (pending_ || !proxy_)
      return;
    finished_ = true;
    proxy_->release();
    proxy_ = nullptr;
  }

  ft::Extension* ext_;
  std::string folder_;
  ft::ShareProxy* proxy_ = nullptr;
  int pending_ = 0;
  bool finished_ = false;
};

} // namespace zortest

#endif
