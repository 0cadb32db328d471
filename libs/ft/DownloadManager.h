#ifndef LIBS_FT_DOWNLOADMANAGER_H
#define LIBS_FT_DOWNLOADMANAGER_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/Mutex.h"
#include "lib1/plat/String.h"
#include "libs/ft/ManagedVector.h"
#include "libs/ft/ShareEntry.h"
#include "libs/ft/TransferId.h"

#include <cstdint>
#include <map>
#include <set>

namespace rfb { class Connection; }

namespace ft {

  class Extension;
  class MsgWriter;

  // The requesting side on one connection: follows the advertised share,
  // asks for its listing, requests files into streams, grants and renews
  // their byte limits, and releases shares.
  class DownloadManager {
  public:
    // The receiver of one requested file.
    class Stream {
    public:
      // Thrown by dataReceived when the owner cancelled the transfer.
      class CancelledException : public plat::Exception {
      public:
        explicit CancelledException(const char* text) : Exception(text, "Cancelled") {}
      };

      virtual ~Stream() {}
      // The offset up to which the stream can take bytes now.
      virtual uint64_t getByteLimit() = 0;
      virtual void dataReceived(const uint8_t* data, int length) = 0;
      // Empty text: the file is complete. The stream may delete itself.
      virtual void close(const char* text) = 0;

      int64_t startTime = 0;
      uint64_t received = 0;
      uint64_t limit = 0;
    };

    enum ListingState { noShare = 0, listingWanted = 1, listingRequested = 2, listingComplete_ = 3 };
    // A listing of more entries ends the connection.
    static constexpr size_t maxListing = 1000000;
    // The text a cancelled transfer's stream is closed with.
    static constexpr const char* cancelledText = "Download cancelled";
    // The text of a file error the server gave no reason for: an empty
    // text would end the file as complete.
    static constexpr const char* noReasonText = "The server ended the transfer without a reason";
    // The refusal of a second stream under a transfer id in use.
    static constexpr const char* takenIdText = "A stream with that id already exists";

    DownloadManager(Extension* extension, rfb::Connection* conn);
    virtual ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Each writer answers whether it had something to write.
    virtual bool writeListingRequest();
    virtual void releaseShare(uint32_t seq);
    virtual bool writeReleases();
    virtual void requestFile(TransferId id, const char* relName, uint64_t start, uint64_t end);
    virtual bool writeRequests();
    virtual bool writeRenewals();
    virtual bool writeAborts();
    // Takes the entry.
    virtual void addEntry(ShareEntry* entry);
    virtual void shareAdvertised(uint32_t seq, uint32_t flags);
    virtual void listingComplete(uint32_t seq);
    virtual void shareWithdrawn(uint32_t seq);
    virtual void listingReady();
    virtual void listingDiscarded();

    // length 0: end of file.
    void dataReady(TransferId id, const uint8_t* data, int length);
    void streamFailed(TransferId id, const char* text);
    void addRequest(TransferId id, Stream* stream);
    bool hasStream(TransferId id);
    // Aborts the transfer and closes its stream with the text; false when
    // no stream of that id was registered any more.
    bool cancelDownload(TransferId id, const char* text = cancelledText);
    bool isBusy();

    Extension* getExtension() const { return extension; }
    rfb::Connection* getConnection() const { return connection; }
    const ManagedVector<ShareEntry>& getListing() const { return listing; }
    uint32_t getShareSeq() const { return shareSeq; }
    uint32_t getShareFlags() const { return shareFlags; }
    int getListingState() const { return listingState; }

  protected:
    // The caller holds the mutex.
    bool closeStream(TransferId id, const char* text);

  private:
    struct FileRequest {
      plat::String relName;
      uint64_t start;
      uint64_t end;
    };
    void endTransfer(TransferId id, Stream* stream, const char* failure);
    // The stream refused the bytes: the peer is told to stop sending.
    void abortTransfer(TransferId id, Stream* stream, int length, const char* text);
    template <class Item> void writeEach(std::set<Item>& items, int (MsgWriter::*write)(Item));

    ManagedVector<ShareEntry> listing;
    uint32_t shareSeq;
    uint32_t shareFlags;
    std::set<uint32_t> releases;
    std::set<TransferId> aborts;
    std::map<TransferId, FileRequest> requests;
    plat::Mutex mutex;
    std::map<TransferId, Stream*> streams;
    int listingState;
    Extension* extension;
    rfb::Connection* connection;
  };

}

#endif
