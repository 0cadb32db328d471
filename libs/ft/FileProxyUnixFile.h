#ifndef LIBS_FT_FILEPROXYUNIXFILE_H
#define LIBS_FT_FILEPROXYUNIXFILE_H

#include "lib1/plat/String.h"
#include "libs/ft/FileProxy.h"

namespace ft {

  // A local file or folder offered in a share.
  class FileProxyUnixFile : public FileProxy {
  public:
    // Follows links; throws "stat(%s)" or SpecialFileException.
    FileProxyUnixFile(const char* localPath, const char* name);

    rdr::InStream* openInStream(uint64_t offset) override;

    plat::String filePath;
    // Identifies the file for the share writer's walk.
    uint64_t device, inode;
  };

}

#endif
