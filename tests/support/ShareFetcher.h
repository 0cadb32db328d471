#ifndef TESTS_SUPPORT_SHAREFETCHER_H
#define TESTS_SUPPORT_SHAREFETCHER_H

// Header only: the fixture library links no project library, and the
// file-transfer engine comes from one.

#include "libs/ft/Extension.h"
#include "libs/ft/ShareDownloader.h"

#include <string>
#include <vector>

namespace zortest {

// Fetches the first share the viewer's engine offers into a folder with the
// viewer's own share downloader, whatever the share's flags.
class ShareFetcher : public ft::Extension::ShareCallback, public ft::ShareDownloader::SDCallback {
public:
  ShareFetcher(ft::Extension* ext, std::string folder) : ext_(ext), folder_(std::move(folder))
  {
    downloader_.setCallback(this);
    ext_->addShareCallback(this);
  }
  ~ShareFetcher() override { ext_->removeShareCallback(this); }

  void shareAdvertised(uint32_t, uint32_t) override {}
  void shareProxyRemoved(ft::ShareProxy*) override {}
  void shareProxyAvailable(ft::ShareProxy* proxy) override
  {
    if (started_)
      return;
    started_ = true;
    downloader_.startDownload(proxy, folder_.c_str());
  }

  void downloadAdded(const ft::DownloadKey&, const std::set<std::string>&) override {}
  void setRootDir(const ft::DownloadKey&, const char*) override {}
  void fileStarted(const ft::DownloadKey&, const char*) override {}
  void setIconPath(const ft::DownloadKey&, const char*) override {}
  void downloadStopped(const ft::DownloadKey&, const char* text, bool) override
  {
    failures.push_back(text);
    finished_ = true;
  }
  void showError(const char* text) override { failures.push_back(text); }
  void progress(const ft::DownloadKey&, uint64_t, uint64_t, uint64_t, uint64_t) override {}
  void downloadComplete(const ft::DownloadKey&) override { finished_ = true; }

  // Every file of the share arrived, or the download stopped.
  bool done() const { return finished_; }
  std::vector<std::string> failures;

private:
  ft::Extension* ext_;
  std::string folder_;
  ft::ShareDownloader downloader_;
  bool started_ = false;
  bool finished_ = false;
};

} // namespace zortest

#endif
