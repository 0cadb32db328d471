#ifndef LIBS_FT_MSGWRITER_H
#define LIBS_FT_MSGWRITER_H

#include "libs/ft/TransferId.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace rdr { class InStream; class OutStream; }
namespace rfb { class Connection; class MsgWriter; }

namespace ft {

  class Extension;
  class ShareEntry;

  // Writes the file-transfer messages of one connection. Every write answers
  // 0 when nothing was written (no writer yet, or no room); the caller keeps
  // the item for a later write-ready pass.
  class MsgWriter {
  public:
    // The entries of a listing, in order.
    class ShareEnum {
    public:
      virtual ~ShareEnum() {}
      // Null at the end.
      virtual ShareEntry* current() = 0;
      virtual void advance() = 0;
    };

    enum Type : uint32_t {
      shareCtrl = 1, reqShare = 2, shareData = 3, reqFile = 4, updateByteLimit = 5,
      fileData = 6, fileError = 7, abortFile = 8, releaseShare = 9, fileDataDeflated = 10
    };
    // No message of this engine is larger.
    static constexpr int maxMessage = 16384;

    MsgWriter(rfb::Connection* conn, Extension* extension);
    ~MsgWriter();
    MsgWriter(const MsgWriter&) = delete;
    MsgWriter& operator=(const MsgWriter&) = delete;

    int writeShareCtrl(uint32_t seq, uint8_t code, uint32_t flags);
    int writeReqShare(uint32_t seq, const char* relName, uint32_t depth);
    // As many entries as fit in one message; the count sent.
    int writeShareData(uint32_t seq, ShareEnum* entries);
    int writeShareDataEOF(uint32_t seq);
    int writeReqFile(const char* path, TransferId id, uint64_t window, uint64_t start,
                     uint64_t end, uint8_t flags);
    int writeUpdateByteLimit(TransferId id, uint64_t limit);
    // Up to maxLen bytes the stream holds or can get without waiting; the
    // count taken from it.
    int writeFileData(TransferId id, rdr::InStream* is, uint16_t maxLen, bool compress);
    int writeFileEOF(TransferId id);
    int writeFileError(TransferId id, const char* text);
    int writeAbortFile(TransferId id);
    int writeReleaseShare(uint32_t seq);

    // The bytes a message may take now, 0 when below min.
    int getRoom(int min);
    void resetDeflate();
    // Whether deflate shrinks the bytes below nine tenths.
    static bool isCompressible(const uint8_t* bytes, size_t count);

  private:
    // The connection's writer, or null after logging op's complaint.
    rfb::MsgWriter* writer(const char* op);
    rdr::OutStream* begin(rfb::MsgWriter* w, uint32_t type);
    void logTotals();

    rfb::Connection* conn;
    Extension* extension;
    z_stream deflater;
    std::vector<uint8_t> deflated;
  };

}

#endif
