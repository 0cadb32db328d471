/*
 * Serves block requests that arrive over the connection by handing them to registered storages,
 * and writes the storages' announcements, replies and errors back. Reading is a state machine:
 * readType picks a handler, which reads its fields, checks them and calls the storage, and a null
 * state ends the message. A storage enters the extension's map when constructed and leaves it on
 * detach or destruction, so the extension has to outlive its storages. Requests find their storage
 * by id through that map.
 */
#include "libs/rfb/MassStorageExt.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/MsgWriter.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace rfbext {

  namespace {

    enum ClientMsg { attachMsg = 0, detachMsg = 1, readReplyMsg = 2, errorMsg = 3 };

    // Starts a message with the type byte and storage id that all four kinds share. The caller
    // adds its own fields and then calls endMsg.
    rdr::OutStream* begin(rfb::MsgWriter* writer, ClientMsg type, uint32_t storageId) {
      rdr::OutStream* os = writer->beginExtensionMsg(MassStorageExt::clientMsgName);
      os->writeU8(type);
      os->writeU32(storageId);
      return os;
    }

  }

  // Registers under the next id, counting from 1, so requests can find the storage from here on,
  // even before attach.
  MassStorageExt::Storage::Storage(MassStorageExt* ext, rfb::MsgWriter* writer)
    : blockSize(0), blockCount(0), deviceType(0), secondDevice(0), readOnly(0), ext(ext),
      writer(writer), id_(ext->nextId++) {
    ext->storages[id_] = this;
  }

  // After detach the entry is already gone, so the destructor erases only one that still points to
  // this object.
  MassStorageExt::Storage::~Storage() {
    auto it = ext->storages.find(id_);
    if (it != ext->storages.end() && it->second == this) ext->storages.erase(it);
  }

  void MassStorageExt::Storage::attach() {
    if (!writer) return;
    rdr::OutStream* os = begin(writer, attachMsg, id_);
    writer->connection()->writeString(os, name);
    os->writeU32(blockSize);
    os->writeU64(blockCount);
    os->writeU8(static_cast<uint8_t>(deviceType));
    os->writeU8(secondDevice);
    os->writeU8(readOnly);
    writer->endMsg(true);
  }

  // Ends the registration but not the object: later requests for the id are answered as unknown,
  // and deleteStorages no longer reaches it, so the owner must delete it.
  void MassStorageExt::Storage::detach() {
    if (writer) {
      begin(writer, detachMsg, id_);
      writer->endMsg(true);
    }
    auto it = ext->storages.find(id_);
    if (it != ext->storages.end() && it->second == this) ext->storages.erase(it);
  }

  void MassStorageExt::Storage::sendReadReply(uint16_t tag, uint64_t firstBlock, uint32_t count,
                                              const uint8_t* data) {
    if (!writer) return;
    // With a 32-bit size_t, 65536 blocks of 65536 bytes would wrap to a length of 0. Checking
    // before begin leaves no message half written.
    if (blockSize && count > SIZE_MAX / blockSize)
      throw plat::Exception("MassStorageExt: read reply too large");
    size_t length = static_cast<size_t>(count) * blockSize;
    rdr::OutStream* os = begin(writer, readReplyMsg, id_);
    os->writeU16(tag);
    os->writeU64(firstBlock);
    os->writeU32(count);
    os->writeBytes(data, length);
    writer->endMsg(true);
  }

  void MassStorageExt::Storage::sendError(uint16_t tag, const char* text) {
    MassStorageExt::sendError(writer, id_, tag, text);
  }

  const char* const MassStorageExt::clientMsgName = "MStorageC";

  MassStorageExt::MassStorageExt()
    : state(&MassStorageExt::readType), nextId(1), in(nullptr), writer(nullptr), reqId(0),
      reqTag(0), reqFirst(0), reqCount(0) {}

  MassStorageExt::~MassStorageExt() {}

  void MassStorageExt::sendError(rfb::MsgWriter* writer, uint32_t storageId, uint16_t tag,
                                 const char* text) {
    if (!writer) return;
    rdr::OutStream* os = begin(writer, errorMsg, storageId);
    os->writeU16(tag);
    writer->connection()->writeString(os, text);
    writer->endMsg(true);
  }

  // Each destructor erases its own map entry, which is what ends the loop; begin is taken afresh
  // because the old iterator dies with the entry.
  void MassStorageExt::deleteStorages() {
    while (!storages.empty()) delete storages.begin()->second;
  }

  // Uses the writer of the latest readMsg call; before the first one it is null and nothing is
  // sent.
  void MassStorageExt::reportError(uint32_t storageId, uint16_t tag, const char* text) {
    sendError(writer, storageId, tag, text);
  }

  // Returns false when input runs out, keeping the state so that the next call re-enters the same
  // handler. A handler therefore changes state only after its last read. The checkpoint after each
  // finished handler keeps its bytes from being read again.
  bool MassStorageExt::readMsg(rdr::InStream* is, rfb::Connection* conn) {
    in = is;
    writer = conn->writer();
    while (state) {
      try {
        if (!(this->*state)()) return false;
      } catch (rdr::BlockException&) {
        return false;
      }
      in->setCheckpoint();
    }
    state = &MassStorageExt::readType;
    return true;
  }

  bool MassStorageExt::readType() {
    int type = in->readU8();
    switch (type) {
    case 0: state = &MassStorageExt::readRead; return true;
    case 1: state = &MassStorageExt::readWriteHeader; return true;
    case 2: state = &MassStorageExt::readSync; return true;
    case 3: state = &MassStorageExt::readEject; return true;
    case 4: state = &MassStorageExt::readRelease; return true;
    default: throw plat::ExceptionFmt("MassStorageExt: unknown msg type %d", type);
    }
  }

  MassStorageExt::Storage* MassStorageExt::find(uint32_t storageId) {
    auto it = storages.find(storageId);
    return it == storages.end() ? nullptr : it->second;
  }

  void MassStorageExt::reportUnknown(uint32_t storageId, uint16_t tag) {
    char text[64];
    snprintf(text, sizeof(text), "unknown storage id %u", storageId);
    reportError(storageId, tag, text);
  }

  // The order of the range checks matters: the block size is tested before it divides, and first
  // before it is subtracted. With 100 blocks, first 90 and count 10 pass, while count 11 is
  // refused. The INT_MAX limit lets readWriteData pass the block size as an int.
  MassStorageExt::Storage* MassStorageExt::requestTarget(uint32_t storageId, uint16_t tag,
                                                         uint64_t first, uint32_t count,
                                                         bool writing) {
    Storage* s = find(storageId);
    if (!s) {
      reportUnknown(storageId, tag);
      return nullptr;
    }
    // The server's numbers must stay inside the device, and the byte
    // offset they make must be representable.
    bool inRange = s->blockSize != 0 && s->blockSize <= INT_MAX && first <= s->blockCount &&
                   count <= s->blockCount - first && first <= UINT64_MAX / s->blockSize;
    if (!inRange) {
      reportError(storageId, tag, "out of range");
      return nullptr;
    }
    if (writing && s->readOnly) {
      reportError(storageId, tag, "read-only storage");
      return nullptr;
    }
    return s;
  }

  bool MassStorageExt::readRead() {
    uint32_t storageId = in->readU32();
    uint16_t tag = in->readU16();
    uint64_t first = in->readU64();
    uint32_t count = in->readU32();
    state = nullptr;
    if (Storage* s = requestTarget(storageId, tag, first, count, false))
      s->read(tag, first, count);
    return true;
  }

  // Keeps the request in members because its data may take several calls to arrive. A count of 0
  // is checked like any other but leads to no write.
  bool MassStorageExt::readWriteHeader() {
    reqId = in->readU32();
    reqTag = in->readU16();
    reqFirst = in->readU64();
    reqCount = in->readU32();
    // A refused request's data is left to the connection, which skips the
    // rest of the message.
    Storage* s = requestTarget(reqId, reqTag, reqFirst, reqCount, true);
    state = s && reqCount > 0 ? &MassStorageExt::readWriteData : nullptr;
    return true;
  }

  bool MassStorageExt::readWriteData() {
    while (reqCount > 0) {
      // Looked up again for each round, since the storage may also have gone while the rest of the
      // data was awaited.
      Storage* s = find(reqId);
      if (!s) break;  // released by its own write
      size_t blockSize = s->blockSize;
      // A block already begun in blockReader must be finished first, or its remaining bytes would
      // be taken for the start of a new one.
      if (!blockReader.busy()) {
        if (in->avail() == 0) in->check(true, 1);
        // Whole blocks are written straight from the input's buffer. With 512-byte blocks, 5 due
        // and 1300 bytes there, 2 go at once and the other 276 bytes begin a block in blockReader.
        size_t whole = std::min<size_t>(in->avail() / blockSize, reqCount);
        if (whole > 0) {
          const uint8_t* data = in->getPtr();
          s->write(reqTag, reqFirst, static_cast<uint32_t>(whole), data);
          in->setPtr(data + whole * blockSize);
          reqCount -= static_cast<uint32_t>(whole);
          reqFirst += whole;
          // Set once count and position have moved on, so that running dry later resumes behind
          // the blocks already written.
          in->setCheckpoint();
          continue;
        }
        blockReader.init(in, static_cast<int>(blockSize), nullptr);
      }
      const uint8_t* block = blockReader.read(in);
      s->write(reqTag, reqFirst, 1, block);
      blockReader.reset();
      reqCount--;
      reqFirst++;
      in->setCheckpoint();
    }
    // Drops a block left partly read when its storage vanished, so the next write request starts
    // with an idle reader.
    blockReader.reset();
    state = nullptr;
    return true;
  }

  // Serves the requests that carry nothing but a storage id; op is the operation to call on it.
  bool MassStorageExt::readSimple(void (Storage::*op)()) {
    uint32_t storageId = in->readU32();
    state = nullptr;
    if (Storage* s = find(storageId))
      (s->*op)();
    else
      reportUnknown(storageId, reqTag);
    return true;
  }

  bool MassStorageExt::readSync() { return readSimple(&Storage::sync); }
  bool MassStorageExt::readEject() { return readSimple(&Storage::eject); }
  bool MassStorageExt::readRelease() { return readSimple(&Storage::release); }

}
