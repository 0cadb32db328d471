#ifndef LIBS_FT_UNIXFILETRANSFERMANAGER_H
#define LIBS_FT_UNIXFILETRANSFERMANAGER_H

#include "lib1/plat/Exception.h"
#include "libs/ft/ConnectionManager.h"
#include "libs/ft/ShareEntry.h"
#include "libs/ft/UploadManager.h"

#include <cstdint>

namespace ft {

  class SpecialFileException : public plat::ExceptionFmt {
  public:
    explicit SpecialFileException(const char* name) : ExceptionFmt("%s is a special file", name) {}
  };

  // The "FileTransfer" engine's link to local files: one upload manager for
  // every connection, a download manager per connection, and the filter
  // that keeps only the "UNIX" attribute of received entries.
  class UnixFileTransferManager : public ConnectionManager, public ShareEntry::AttributeFilter {
  public:
    explicit UnixFileTransferManager(Extension* extension);
    ~UnixFileTransferManager() override;

    UploadManager* getUploadManager(Extension* ext, rfb::Connection* conn) override;
    DownloadManager* createDownloadManager(Extension* ext, rfb::Connection* conn) override;
    void destroyManagers(UploadManager* upload, DownloadManager* download) override;
    bool accept(const FileAttributes& attribute) override;
    bool wants(const char* name, uint32_t length) override;

    UploadManager* uploadManager() { return &upload; }

    // Entry flags of a local file; throws SpecialFileException for anything
    // but a regular file or a folder.
    static uint32_t getFileFlags(const char* name, uint32_t mode);
    static FileAttributes* makeUnixAttribute(uint32_t mode);
    // The mode a file made from the entry gets.
    static uint32_t unixMode(const ShareEntry& entry);

  private:
    Extension* extension;
    UploadManager upload;
  };

}

#endif
