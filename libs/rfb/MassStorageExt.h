#ifndef LIBS_RFB_MASSSTORAGEEXT_H
#define LIBS_RFB_MASSSTORAGEEXT_H

#include "lib1/plat/String.h"
#include "lib1/rdr/ByteReader.h"
#include "libs/rfb/Extension.h"

#include <cstdint>
#include <map>

namespace rfb { class MsgWriter; }

namespace rfbext {

  // "MStorage": block devices the client offers to the server, which reads
  // and writes their blocks over the connection. The server's requests
  // arrive under that name; the client writes under "MStorageC", the name
  // the server announces.
  class MassStorageExt : public rfb::Extension {
  public:
    // One offered device. The owner fills the fields after name, then
    // attaches; the server's requests arrive through the operations.
    class Storage {
    public:
      Storage(MassStorageExt* ext, rfb::MsgWriter* writer);
      virtual ~Storage();
      Storage(const Storage&) = delete;
      Storage& operator=(const Storage&) = delete;

      virtual void read(uint16_t tag, uint64_t firstBlock, uint32_t count) = 0;
      // data holds count whole blocks; a request may arrive in several calls.
      virtual void write(uint16_t tag, uint64_t firstBlock, uint32_t count,
                         const uint8_t* data) = 0;
      virtual void sync() = 0;
      virtual void eject() = 0;
      virtual void release() = 0;

      void attach();
      void detach();
      void sendReadReply(uint16_t tag, uint64_t firstBlock, uint32_t count,
                         const uint8_t* data);
      void sendError(uint16_t tag, const char* text);

      uint32_t id() const { return id_; }

      plat::String name;
      uint32_t blockSize;
      uint64_t blockCount;
      int deviceType;
      uint8_t secondDevice;
      uint8_t readOnly;

    private:
      MassStorageExt* ext;
      rfb::MsgWriter* writer;
      uint32_t id_;
    };

    MassStorageExt();
    ~MassStorageExt() override;
    const char* name() override { return "MStorage"; }
    static const char* const clientMsgName;
    bool readMsg(rdr::InStream* is, rfb::Connection* conn) override;

    // Without a writer nothing is sent.
    static void sendError(rfb::MsgWriter* writer, uint32_t storageId, uint16_t tag,
                          const char* text);
    void reportError(uint32_t storageId, uint16_t tag, const char* text);
    // Deletes every storage still registered, each made with new; nothing
    // is sent, since their connection has gone with its writer.
    void deleteStorages();
    size_t storageCount() const { return storages.size(); }

  private:
    typedef bool (MassStorageExt::*Handler)();
    bool readType();
    bool readRead();
    bool readWriteHeader();
    bool readWriteData();
    bool readSync();
    bool readEject();
    bool readRelease();
    Storage* find(uint32_t storageId);
    // Looks the request's storage up and checks it; answers the error and
    // returns null when the request cannot be served.
    Storage* requestTarget(uint32_t storageId, uint16_t tag, uint64_t first, uint32_t count,
                           bool writing);
    void reportUnknown(uint32_t storageId, uint16_t tag);
    bool readSimple(void (Storage::*op)());

    Handler state;
    uint32_t nextId;
    std::map<uint32_t, Storage*> storages;
    rdr::InStream* in;
    rfb::MsgWriter* writer;
    uint32_t reqId;
    uint16_t reqTag;
    uint64_t reqFirst;
    uint32_t reqCount;
    rdr::ByteReader blockReader;
  };

}

#endif
