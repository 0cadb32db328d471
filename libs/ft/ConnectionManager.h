#ifndef LIBS_FT_CONNECTIONMANAGER_H
#define LIBS_FT_CONNECTIONMANAGER_H

namespace rfb { class Connection; }

namespace ft {

  class DownloadManager;
  class Extension;
  class UploadManager;

  // Supplies the managers of an engine's connections.
  class ConnectionManager {
  public:
    virtual ~ConnectionManager() {}
    // The one upload manager that serves every connection.
    virtual UploadManager* getUploadManager(Extension* ext, rfb::Connection* conn) = 0;
    // A new manager for the connection.
    virtual DownloadManager* createDownloadManager(Extension* ext, rfb::Connection* conn) = 0;
    // The connection is gone: deletes what belonged to it (either may be null).
    virtual void destroyManagers(UploadManager* upload, DownloadManager* download) = 0;
  };

}

#endif
