/*
 * Hands the engine its transfer managers: the same upload manager for every connection, a new
 * download manager for each.
 */
#include "libs/print/PrintConnMgr.h"

#include "libs/ft/Extension.h"

namespace print {

  PrintConnMgr::PrintConnMgr(ft::Extension* ext) : extension(ext), uploadManager(ext) {
    extension->setConnectionManager(this);
  }

  PrintConnMgr::~PrintConnMgr() { extension->setConnectionManager(nullptr); }

  ft::UploadManager* PrintConnMgr::getUploadManager(ft::Extension*, rfb::Connection*) {
    return &uploadManager;
  }

  ft::DownloadManager* PrintConnMgr::createDownloadManager(ft::Extension* ext,
                                                           rfb::Connection* conn) {
    return new PrintDownloadMgr(ext, conn, this);
  }

  void PrintConnMgr::destroyManagers(ft::UploadManager*, ft::DownloadManager* download) {
    // The upload manager is a member shared by the connections, so only the download manager is
    // deleted.
    delete download;
  }

}
