#ifndef LIBS_FT_SHAREWRITER_H
#define LIBS_FT_SHAREWRITER_H

#include <cstdint>
#include <utility>
#include <vector>

namespace ft {

  class FileProxy;
  class UploadManager;

  // Builds one outgoing share from local paths and advertises it when it
  // ends, also when an exception ends the operation that fills it.
  class ShareWriter {
  public:
    ShareWriter(UploadManager* upload, uint32_t flags);
    ~ShareWriter();
    ShareWriter(const ShareWriter&) = delete;
    ShareWriter& operator=(const ShareWriter&) = delete;

    // Shares the path under its last component, with everything below it;
    // exceptions of the path itself reach the caller.
    void addPath(const char* localPath);
    void addTree(const char* localPath, const char* name);
    // Takes the proxy.
    void addFileProxy(FileProxy* proxy);
    void beginShare();

  private:
    UploadManager* upload;
    uint32_t flags;
    bool opened;
    // The folders on the walk's path, so that a link back into one ends.
    std::vector<std::pair<uint64_t, uint64_t>> walk;
  };

}

#endif
