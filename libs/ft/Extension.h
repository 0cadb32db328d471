#ifndef LIBS_FT_EXTENSION_H
#define LIBS_FT_EXTENSION_H

#include "lib1/plat/Mutex.h"
#include "libs/ft/TransferId.h"
#include "libs/rfb/Extension.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace ft {

  class ConnectionManager;
  class DownloadManager;
  class MsgReader;
  class MsgWriter;
  class ShareEntry;
  class ShareProxy;
  class UploadManager;

  // The file-transfer engine of one extension name: a record per connection
  // whose peer announced the name, received messages dispatched to that
  // connection's managers, and their output pulled on each write-ready pass.
  class Extension : public rfb::Extension {
  public:
    class PeerCallback {
    public:
      virtual ~PeerCallback() {}
      virtual void peerExtensionChanged(rfb::Connection* conn, bool on) = 0;
    };
    // A callback that keeps a proxy beyond the call takes its own reference.
    class ShareCallback {
    public:
      virtual ~ShareCallback() {}
      virtual void shareAdvertised(uint32_t seq, uint32_t flags) = 0;
      virtual void shareProxyAvailable(ShareProxy* proxy) = 0;
      virtual void shareProxyRemoved(ShareProxy* proxy) = 0;
    };
    class ShareIteratorCallback {
    public:
      virtual ~ShareIteratorCallback() {}
      virtual void visit(ShareProxy* proxy) = 0;
    };

    Extension();
    ~Extension() override;

    bool readMsg(rdr::InStream* is, rfb::Connection* conn) override;
    void writeReady(rfb::Connection* conn) override;
    void enabled(rfb::Connection* conn, bool on) override;
    void peerExtension(rfb::Connection* conn, const char* name, bool on) override;

    virtual void connectionAdded(rfb::Connection* conn);
    virtual void connectionRemoved(rfb::Connection* conn);
    virtual bool transferAllowed(rfb::Connection* conn) = 0;
    virtual bool compressionAllowed(rfb::Connection* conn) = 0;

    virtual void handleShareCtrl(rfb::Connection* conn, uint32_t seq, uint8_t code, uint32_t flags);
    virtual void handleReqShare(rfb::Connection* conn, uint32_t seq, const char* relName,
                                uint32_t depth);
    virtual void handleShareDataEOF(rfb::Connection* conn, uint32_t seq);
    // Takes the entry.
    virtual void handleShareData(rfb::Connection* conn, uint32_t seq, ShareEntry* entry);
    virtual void handleReqFile(rfb::Connection* conn, const char* path, TransferId id,
                               uint64_t window, uint64_t start, uint64_t end, uint8_t flags);
    virtual void handleUpdateByteLimit(rfb::Connection* conn, TransferId id, uint64_t limit);
    virtual void handleFileData(rfb::Connection* conn, TransferId id, const uint8_t* data,
                                int length);
    virtual void handleFileEOF(rfb::Connection* conn, TransferId id);
    virtual void handleFileError(rfb::Connection* conn, TransferId id, const char* text);
    virtual void handleAbortFile(rfb::Connection* conn, TransferId id);
    virtual void handleReleaseShare(rfb::Connection* conn, uint32_t seq);

    void setConnectionManager(ConnectionManager* manager) { connectionManager = manager; }
    MsgWriter* getMsgWriter(rfb::Connection* conn);
    UploadManager* getUploadManager(rfb::Connection* conn);
    DownloadManager* getDownloadManager(rfb::Connection* conn);
    bool isBusy(rfb::Connection* conn);
    // New output was queued for the connection.
    void scheduleWriteMsg(rfb::Connection* conn);
    // Lets every connection served by the manager advertise its share; an
    // error of one connection goes to that connection's exception handling.
    void notifyUploadManager(UploadManager* upload);
    void notifyUploadManagerUnchecked(UploadManager* upload);

    void addShareCallback(ShareCallback* cb);
    void removeShareCallback(ShareCallback* cb);
    void addPeerCallback(PeerCallback* cb);
    void removePeerCallback(PeerCallback* cb);

    // The current proxy with a reference for the caller, or null.
    ShareProxy* getShareProxy();
    // Takes the caller's reference to the proxy.
    void setShareProxy(ShareProxy* proxy);
    void removeShareProxy(ShareProxy* proxy);
    void forEachShareProxy(DownloadManager* download, ShareIteratorCallback* cb);
    // The manager is ending: its proxies forget it.
    void detachShareProxies(DownloadManager* download);

  private:
    friend class ShareProxy;
    struct ConnRecord {
      DownloadManager* download = nullptr;
      UploadManager* upload = nullptr;
      std::unique_ptr<MsgReader> reader;
      std::unique_ptr<MsgWriter> writer;
      bool pending = false;
    };
    ConnRecord* record(rfb::Connection* conn);
    void notifyUploadManager(UploadManager* upload, bool checked);
    template <class Callback> void editListeners(std::set<Callback*>& set, Callback* cb, bool add);

    ConnectionManager* connectionManager;
    std::map<rfb::Connection*, ConnRecord> connections;
    ShareProxy* currentShareProxy;
    std::set<ShareCallback*> shareCallbacks;
    std::set<PeerCallback*> peerCallbacks;
    std::set<ShareProxy*> shareProxies;
    plat::Mutex listenerMutex;
    plat::Mutex proxyMutex;
  };

}

#endif
