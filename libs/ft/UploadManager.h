#ifndef LIBS_FT_UPLOADMANAGER_H
#define LIBS_FT_UPLOADMANAGER_H

#include "lib1/plat/Mutex.h"
#include "lib1/plat/String.h"
#include "libs/ft/FileProxy.h"
#include "libs/ft/ManagedVector.h"
#include "libs/ft/TransferId.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>

namespace rdr { class InStream; }
namespace rfb { class Connection; }

namespace ft {

  class Extension;

  // The offering side: numbered shares of file proxies, advertised to every
  // connection of the engine, listed on request and served under the byte
  // limits each peer grants.
  class UploadManager {
  public:
    // firstSeq 0: the first share takes a random number.
    explicit UploadManager(Extension* extension, uint32_t firstSeq = 0);
    virtual ~UploadManager();
    UploadManager(const UploadManager&) = delete;
    UploadManager& operator=(const UploadManager&) = delete;

    // seq 0 takes the next number; returns the share's number.
    virtual uint32_t startShare(uint32_t seq, uint32_t flags);
    virtual void endShare();
    // True when the share was deleted.
    virtual bool releaseShare(rfb::Connection* conn, uint32_t seq);
    virtual void connectionClosed(rfb::Connection* conn);
    // Withdraws a share from one connection.
    virtual void dropShare(rfb::Connection* conn, uint32_t seq);

    // Takes the proxy.
    void addFile(FileProxy* proxy);
    void advertise(rfb::Connection* conn);
    void writePendingListings();

    bool listingRequested(rfb::Connection* conn, uint32_t seq, const char* relName, uint32_t depth);
    bool fileRequested(rfb::Connection* conn, const char* relName, TransferId id, uint64_t window,
                       uint64_t start, uint64_t end, uint8_t flags);
    void byteLimitUpdated(rfb::Connection* conn, TransferId id, uint64_t limit);
    bool abortUpload(rfb::Connection* conn, TransferId id, bool cancel = false,
                     const char* text = nullptr);
    void abortAll(rfb::Connection* conn, bool cancel = false);

    bool hasPendingWithdrawal(rfb::Connection* conn);
    void writeWithdrawals(rfb::Connection* conn);
    bool moreListingPending(rfb::Connection* conn);
    void writeListing(rfb::Connection* conn);
    bool checkFlow(rfb::Connection* conn);
    // True when an upload wrote something.
    bool writeUploads(rfb::Connection* conn);
    bool isBusy() const { return !uploads.empty(); }

    uint32_t currentShare() const { return currentSeq; }
    Extension* getExtension() const { return extension; }

  private:
    struct HistoryShare {
      uint32_t flags = 0;
      ManagedVector<FileProxy> files;
      std::set<rfb::Connection*> users;
    };
    enum OfferState { offerNew = 0, offerAdvertised = 1, offerListing = 2 };
    struct ShareOffer {
      int state = offerNew;
      uint32_t seq = 0;
      plat::String relName;
      uint32_t depth = 0;
      uint32_t sent = 0;
    };
    struct Upload {
      plat::String relName;
      std::unique_ptr<rdr::InStream> stream;
      TransferId id;
      uint64_t sent = 0, limit = 0, start = 0, end = 0;
      plat::String error;
      bool paused = false;
      int compression = -1;
    };
    typedef std::list<Upload> UploadList;

    bool writeFileData(rfb::Connection* conn, UploadList::iterator upload);
    void endUpload(rfb::Connection* conn, UploadList::iterator upload, bool cancel,
                   const char* text);
    // The caller holds the mutex; true when the share was deleted.
    bool leaveShare(rfb::Connection* conn, uint32_t seq);

    uint32_t currentSeq;
    uint32_t nextSeq;
    std::map<rfb::Connection*, UploadList> uploads;
    std::map<rfb::Connection*, ShareOffer> offers;
    std::map<rfb::Connection*, std::set<uint32_t>> withdrawals;
    std::map<uint32_t, std::unique_ptr<HistoryShare>> history;
    plat::Mutex mutex;
    bool shareEnded;
    Extension* extension;
  };

}

#endif
