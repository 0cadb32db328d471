/*
 * Stands in for the window that a share downloader reports to, and turns its callbacks into lines
 * that a test can compare. Reports go through add(), which stores the line and then hands it to
 * onLine if that is set. Progress is kept apart as its latest value, so the lines do not depend on
 * how often it is reported.
 */
#ifndef TESTS_LIBS_FT_DOWNLOADRECORDER_H
#define TESTS_LIBS_FT_DOWNLOADRECORDER_H

#include "libs/ft/ShareDownloader.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace fttest {

  // The reports of a share downloader as lines of text, paths cut to what
  // follows the test's folder.
  class DownloadRecorder : public ft::ShareDownloader::SDCallback {
  public:
    explicit DownloadRecorder(std::string root = "") : root(std::move(root)) {}

    void downloadAdded(const ft::DownloadKey& k, const std::set<std::string>& top) override {
      key = k;
      std::string names;
      // The set is sorted, so the line does not depend on the order of the listing: b and a give
      // "added a,b".
      for (const std::string& n : top) names += (names.empty() ? "" : ",") + n;
      add("added " + names);
    }
    void setRootDir(const ft::DownloadKey&, const char* path) override { add("root " + cut(path)); }
    void fileStarted(const ft::DownloadKey&, const char*) override {}
    void setIconPath(const ft::DownloadKey&, const char* path) override { add("icon " + cut(path)); }
    void downloadStopped(const ft::DownloadKey&, const char* text, bool retry) override {
      add(std::string(retry ? "stopped, can retry: " : "stopped: ") + text);
    }
    void showError(const char* text) override { add(std::string("error ") + text); }
    void progress(const ft::DownloadKey&, uint64_t done, uint64_t total, uint64_t started,
                  uint64_t count) override {
      // Bytes, then files: 10 of 20 bytes with 1 of 2 files started reads "10/20 1/2".
      lastProgress = std::to_string(done) + "/" + std::to_string(total) + " " + std::to_string(started) +
                     "/" + std::to_string(count);
    }
    void downloadComplete(const ft::DownloadKey&) override { add("complete"); }
    void fileRenamed(const ft::DownloadKey&, const char* from, const char* to) override {
      add("renamed " + cut(from) + " to " + cut(to));
    }

    // Called with each line as it comes, for a test that must act at once.
    std::function<void(const std::string&)> onLine;

    bool has(const std::string& line) const {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string root;
    ft::DownloadKey key;
    std::vector<std::string> lines;
    std::string lastProgress;

  private:
    void add(const std::string& line) {
      lines.push_back(line);
      // Called after the line is stored, so the handler already finds it at the end of lines.
      if (onLine) onLine(line);
    }
    std::string cut(const std::string& path) const {
      // The root should end in a slash: "/t/" cuts "/t/a" to "a". A path outside the root, or any
      // path when the root is empty, stays whole.
      return !root.empty() && path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
    }
  };

}

#endif
