/*
 * Walks local paths and hands each file and folder it finds to the upload manager as one share.
 * The share is started by the first proxy added, so a writer that adds nothing replaces no earlier
 * share and announces nothing. Folders are added before their contents, so a listing names a
 * parent ahead of its children. The destructor closes the share and tells the extension about it.
 */
#include "libs/ft/ShareWriter.h"

#include "lib1/plat/LogWriter.h"
#include "libs/ft/Extension.h"
#include "libs/ft/FileProxyUnixFile.h"
#include "libs/ft/UploadManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>

namespace {

  plat::LogWriter vlog("ShareWriter");

  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };

}

namespace ft {

  ShareWriter::ShareWriter(UploadManager* up, uint32_t shareFlags)
    : upload(up), flags(shareFlags), opened(false) {}

  ShareWriter::~ShareWriter() {
    if (!opened) return;
    // The share is marked as ended before the extension is told, so that a listing can be finished
    // at once.
    upload->endShare();
    try {
      upload->getExtension()->notifyUploadManager(upload);
    } catch (plat::Exception& e) {
      vlog.error("%s", e.str());
    }
  }

  void ShareWriter::beginShare() {
    if (opened) return;
    upload->startShare(0, flags);
    opened = true;
  }

  void ShareWriter::addFileProxy(FileProxy* proxy) {
    // Held here so that the proxy is freed if starting the share throws.
    std::unique_ptr<FileProxy> owned(proxy);
    beginShare();
    upload->addFile(owned.release());
  }

  void ShareWriter::addPath(const char* localPath) {
    const char* slash = strrchr(localPath, '/');
    // "/home/u/docs" is shared as "docs", and its file "a" as "docs/a".
    addTree(localPath, slash ? slash + 1 : localPath);
  }

  void ShareWriter::addTree(const char* localPath, const char* name) {
    vlog.debug("addFile(%s,%s)", localPath, name);
    // The peer would end the connection on a longer name.
    if (strlen(name) > ShareEntry::maxNameLength)
      throw plat::ExceptionFmt("%.64s...: name longer than %u bytes", name,
                               ShareEntry::maxNameLength);
    std::unique_ptr<FileProxyUnixFile> proxy(new FileProxyUnixFile(localPath, name));
    bool folder = proxy->isDirectory();
    // Device and inode identify a folder whatever path or link led to it. Only folders above the
    // current one are compared, so one reached twice side by side is shared twice.
    std::pair<uint64_t, uint64_t> id(proxy->device, proxy->inode);
    if (folder && std::find(walk.begin(), walk.end(), id) != walk.end())
      throw plat::ExceptionFmt("%s leads back into a folder being shared", name);
    addFileProxy(proxy.release());
    if (!folder) return;

    // A folder that cannot be opened stays in the share, without contents.
    std::unique_ptr<DIR, DirCloser> dir(opendir(localPath));
    if (!dir) {
      vlog.error("%s", plat::SystemExceptionFmt("opendir(%s)", errno, localPath).str());
      return;
    }
    walk.push_back(id);
    while (dirent* d = readdir(dir.get())) {
      if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
      std::string childPath = std::string(localPath) + "/" + d->d_name;
      std::string childName = std::string(name) + "/" + d->d_name;
      // A child that fails is left out and its siblings go on. Catching here also makes sure that
      // the matching pop_back() below is reached.
      try {
        addTree(childPath.c_str(), childName.c_str());
      } catch (plat::Exception& e) {
        vlog.info("Skipping: %s", e.str());
      }
    }
    walk.pop_back();
  }

}
