#ifndef LIBS_PRINT_PRINTCONNMGR_H
#define LIBS_PRINT_PRINTCONNMGR_H

#include "libs/ft/ConnectionManager.h"
#include "libs/ft/UploadManager.h"
#include "libs/print/PrintDownloadMgr.h"

#include <cstdint>

namespace print {

  // How a job download manager reports.
  class PrintDownloadCallback {
  public:
    virtual ~PrintDownloadCallback() {}
    // False cancels the job.
    virtual bool progress(rfb::Connection*, uint64_t /*completed*/, uint64_t /*total*/) {
      return true;
    }
    virtual void shareDownloaded(rfb::Connection* conn, uint32_t seq,
                                 PrintDownloadMgr::JobShare& job) = 0;
    virtual void shareWithdrawn(rfb::Connection*, uint32_t /*seq*/) {}
    // A job was dropped, its files gone, for a reason the user must know.
    virtual void jobDropped(rfb::Connection*, const char* /*text*/) {}
  };

  // The "Printing" engine's connection manager: one upload manager for the
  // printer offer on every connection, and a job download manager per
  // connection. Registers itself with the engine while it lives.
  class PrintConnMgr : public ft::ConnectionManager, public PrintDownloadCallback {
  public:
    explicit PrintConnMgr(ft::Extension* extension);
    ~PrintConnMgr() override;

    ft::UploadManager* getUploadManager(ft::Extension* ext, rfb::Connection* conn) override;
    ft::DownloadManager* createDownloadManager(ft::Extension* ext, rfb::Connection* conn) override;
    void destroyManagers(ft::UploadManager* upload, ft::DownloadManager* download) override;

    ft::Extension* extension;
    ft::UploadManager uploadManager;
  };

}

#endif
