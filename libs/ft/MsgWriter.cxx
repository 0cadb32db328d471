/*
 * Builds the outgoing file-transfer messages of one connection and sends each only when it fits
 * whole. A write method gets the connection's writer, asks getRoom for the full size of its
 * message, then fills it in between begin and endMsg. A result of 0 means nothing was sent,
 * whether for lack of a writer, of room or of data. File data may go through one deflater shared
 * by the connection's transfers, whose history carries over from message to message. The field
 * order must match what MsgReader reads.
 */
#include "libs/ft/MsgWriter.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/ft/Extension.h"
#include "libs/ft/ShareEntry.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/MsgWriter.h"

#include <algorithm>
#include <cstring>

namespace {

  plat::LogWriter vlog("FTMsgWriter");

  plat::BoolParameter ftCompress("FtCompress",
                                 "Compress file transfer for uncompressed file types.", true);

  // Strings the peer accepts are at most this long.
  plat::String wireText(const char* text) {
    // A null text is sent as an empty string.
    return plat::utf8Sanitise(text ? text : "", nullptr, ft::ShareEntry::maxNameLength);
  }

}

namespace ft {

  MsgWriter::MsgWriter(rfb::Connection* c, Extension* ext) : conn(c), extension(ext) {
    memset(&deflater, 0, sizeof(deflater));
    if (deflateInit(&deflater, Z_DEFAULT_COMPRESSION) != Z_OK)
      throw plat::Exception("MsgWriter: deflateInit failed");
  }

  MsgWriter::~MsgWriter() {
    logTotals();
    deflateEnd(&deflater);
  }

  void MsgWriter::logTotals() {
    vlog.debug("uncompressed: %li, compressed: %li", static_cast<long>(deflater.total_in),
               static_cast<long>(deflater.total_out));
  }

  // The new stream has no history, so the peer must reset its inflater at the same point between
  // messages or it can't read what follows.
  void MsgWriter::resetDeflate() {
    logTotals();
    deflateEnd(&deflater);
    memset(&deflater, 0, sizeof(deflater));
    if (deflateInit(&deflater, Z_DEFAULT_COMPRESSION) != Z_OK)
      throw plat::Exception("MsgWriter: deflateInit failed");
  }

  // May return null, and callers must test that before getRoom, which asserts that a writer
  // exists.
  rfb::MsgWriter* MsgWriter::writer(const char* op) {
    rfb::MsgWriter* w = conn ? conn->writer() : nullptr;
    if (!w) vlog.info("%s: no writer for connection", op);
    return w;
  }

  // Starts a message that the caller must close with endMsg. The type takes 4 bytes, which the
  // sizes given to getRoom include.
  rdr::OutStream* MsgWriter::begin(rfb::MsgWriter* w, uint32_t type) {
    rdr::OutStream* os = w->beginExtensionMsg(extension->name());
    os->writeU32(type);
    return os;
  }

  int MsgWriter::getRoom(int min) {
    PLAT_ASSERT(conn && conn->writer());
    int space = conn->writer()->extensionSpace(extension->name());
    int unsent = conn->getOutStream() ? conn->getOutStream()->bufferedBytes() : 0;
    // Holds back while more than half the space is still unsent: with a space of 1000, 501 waiting
    // bytes give 0, while 500 still let a message through.
    if (unsent > space / 2) return 0;
    int room = std::min(space, maxMessage);
    return room < min ? 0 : room;
  }

  int MsgWriter::writeShareCtrl(uint32_t seq, uint8_t code, uint32_t flags) {
    if (!extension->transferAllowed(conn)) {
      vlog.error("File transfer not allowed over this connection");
      // Not 0, so a refusal does not look like a lack of room, although nothing was sent.
      return 1;
    }
    rfb::MsgWriter* w = writer("writeShareCtrl");
    // 4 bytes each for type, seq and flags, and 1 for code.
    if (!w || !getRoom(13)) return 0;
    rdr::OutStream* os = begin(w, shareCtrl);
    os->writeU32(seq);
    os->writeU8(code);
    os->writeU32(flags);
    w->endMsg(true);
    vlog.info("%s share %u, flags 0x%x", code ? "Withdrew" : "Advertised", seq, flags);
    return 13;
  }

  int MsgWriter::writeReqShare(uint32_t seq, const char* relName, uint32_t depth) {
    rfb::MsgWriter* w = writer("writeReqShare");
    // Converted before it is measured, as sanitising and cutting can change the length. The 16
    // bytes are type, seq, depth and the string's own length field.
    plat::String name = wireText(relName);
    if (!w || !getRoom(16 + static_cast<int>(strlen(name)))) return 0;
    vlog.info("Requesting '%s' of share %u to depth %u", name.get(), seq, depth);
    rdr::OutStream* os = begin(w, reqShare);
    os->writeU32(seq);
    os->writeString(name);
    os->writeU32(depth);
    w->endMsg(true);
    return 1;
  }

  int MsgWriter::writeShareData(uint32_t seq, ShareEnum* entries) {
    rfb::MsgWriter* w = writer("writeShareData");
    if (!w) return 0;
    // Entries are gathered aside because their count goes before them in the message.
    rdr::MemOutStream marshalled(1024);
    int room = -1;
    int count = 0;
    size_t taken = 0;
    while (ShareEntry* e = entries->current()) {
      size_t before = static_cast<size_t>(marshalled.length());
      e->write(&marshalled);
      size_t after = static_cast<size_t>(marshalled.length());
      // Asked once, with the size of the first entry plus 12 bytes for type, seq and count. If
      // even that does not fit, room becomes 0 and the loop ends with nothing sent.
      if (room < 0) room = getRoom(static_cast<int>(after - before) + 12);
      // The entry that does not fit is already in the buffer, but taken ends before it and the
      // enumeration has not advanced, so it comes first next time. With room for 1000 and entries
      // of 400 bytes, two go out: 812 fits, 1212 does not.
      if (after + 12 > static_cast<size_t>(room)) break;
      taken = after;
      count++;
      entries->advance();
    }
    if (count > 0) {
      rdr::OutStream* os = begin(w, shareData);
      os->writeU32(seq);
      os->writeU32(static_cast<uint32_t>(count));
      os->writeBytes(marshalled.data(), taken);
      w->endMsg(true);
    }
    vlog.info("Sent %i filename(s), marshalled=%i", count, marshalled.length());
    return count;
  }

  int MsgWriter::writeShareDataEOF(uint32_t seq) {
    rfb::MsgWriter* w = writer("writeShareDataEOF");
    if (!w || !getRoom(12)) return 0;
    rdr::OutStream* os = begin(w, shareData);
    os->writeU32(seq);
    // A count of 0 is what the reader takes as the end of the listing.
    os->writeU32(0);
    w->endMsg(true);
    vlog.info("Sent EOF share %u", seq);
    return 12;
  }

  int MsgWriter::writeReqFile(const char* path, TransferId id, uint64_t window, uint64_t start,
                              uint64_t end, uint8_t flags) {
    rfb::MsgWriter* w = writer("writeReqFile");
    plat::String name = wireText(path);
    if (!w || !getRoom(41 + static_cast<int>(strlen(name)))) return 0;
    // With compression switched off here, bit 0 is cleared from the request, whatever the caller
    // passed.
    if (!ftCompress) flags &= ~1;
    rdr::OutStream* os = begin(w, reqFile);
    os->writeString(name);
    os->writeU32(id.share);
    os->writeU32(id.file);
    os->writeU64(window);
    os->writeU64(start);
    os->writeU64(end);
    os->writeU8(flags);
    w->endMsg(true);
    return 1;
  }

  int MsgWriter::writeUpdateByteLimit(TransferId id, uint64_t limit) {
    rfb::MsgWriter* w = writer("writeUpdateByteLimit");
    if (!w || !getRoom(20)) return 0;
    rdr::OutStream* os = begin(w, updateByteLimit);
    os->writeU32(id.share);
    os->writeU32(id.file);
    os->writeU64(limit);
    w->endMsg(true);
    return 20;
  }

  // Sends at most one message and returns how many input bytes it used up, which for deflated data
  // differs from the bytes sent. The caller must go on from that count.
  int MsgWriter::writeFileData(TransferId id, rdr::InStream* is, uint16_t maxLen, bool compress) {
    rfb::MsgWriter* w = writer("writeFileData");
    if (!w) return 0;
    // 14 bytes of header and at least 100 of payload, so that no tiny pieces are sent.
    int room = getRoom(114);
    if (!room) return 0;
    // The length field has 16 bits.
    size_t cap = std::min(room - 14, 65535);
    if (is->avail() == 0 && !is->check(false, 1)) return 0;
    size_t n = std::min<size_t>(maxLen, is->avail());
    if (n == 0) return 0;
    size_t consumed;
    if (compress && ftCompress) {
      // Deflate's worst case (5 bytes per stored block and 6 for the flush)
      // must fit in cap, so that one call always completes.
      size_t k = std::min(n, cap - 5 * ((cap + 16383) / 16384) - 6);
      // With the smallest cap, 100, k is at most 100 - 5 - 6 = 89; with 65535 it is at most 65535
      // - 20 - 6 = 65509. The subtraction therefore can't go below zero.
      deflated.resize(cap);
      deflater.next_in = const_cast<Bytef*>(is->getPtr());
      deflater.avail_in = static_cast<uInt>(k);
      deflater.next_out = deflated.data();
      deflater.avail_out = static_cast<uInt>(cap);
      // The sync flush puts out all input taken so far, so the peer can inflate this message
      // without waiting for the next. It runs before begin because the length precedes the data,
      // and because a throw then leaves no message half written.
      int r = deflate(&deflater, Z_SYNC_FLUSH);
      if (r != Z_OK) throw plat::ExceptionFmt("ft::MsgWriter: deflate failed: %i", r);
      size_t produced = cap - deflater.avail_out;
      consumed = k - deflater.avail_in;
      rdr::OutStream* os = begin(w, fileDataDeflated);
      os->writeU32(id.share);
      os->writeU32(id.file);
      os->writeU16(static_cast<uint16_t>(produced));
      os->writeBytes(deflated.data(), produced);
    } else {
      consumed = std::min(n, cap);
      rdr::OutStream* os = begin(w, fileData);
      os->writeU32(id.share);
      os->writeU32(id.file);
      os->writeU16(static_cast<uint16_t>(consumed));
      os->writeBytes(is->getPtr(), consumed);
    }
    // Only now, as both branches read directly from the stream's buffer.
    is->skip(consumed);
    is->setCheckpoint();
    w->endMsg(true);
    return static_cast<int>(consumed);
  }

  int MsgWriter::writeFileEOF(TransferId id) {
    rfb::MsgWriter* w = writer("writeFileEOF");
    if (!w || !getRoom(14)) return 0;
    // Sent as plain data for compressed transfers too, since the reader rejects a deflated message
    // of length 0.
    rdr::OutStream* os = begin(w, fileData);
    os->writeU32(id.share);
    os->writeU32(id.file);
    os->writeU16(0);
    w->endMsg(true);
    return 1;
  }

  int MsgWriter::writeFileError(TransferId id, const char* text) {
    rfb::MsgWriter* w = writer("writeFileError");
    plat::String t = wireText(text);
    // 12 bytes for the type and the two ids, 4 for the string's length field, then the text.
    if (!w || !getRoom(16 + static_cast<int>(strlen(t)))) return 0;
    vlog.info("Source aborting (%u,%u): %s", id.share, id.file, t.get());
    rdr::OutStream* os = begin(w, fileError);
    os->writeU32(id.share);
    os->writeU32(id.file);
    os->writeString(t);
    w->endMsg(true);
    return 1;
  }

  int MsgWriter::writeAbortFile(TransferId id) {
    rfb::MsgWriter* w = writer("writeAbortFile");
    if (!w || !getRoom(12)) return 0;
    vlog.info("Sink aborting (%u,%u)", id.share, id.file);
    rdr::OutStream* os = begin(w, abortFile);
    os->writeU32(id.share);
    os->writeU32(id.file);
    w->endMsg(true);
    return 1;
  }

  int MsgWriter::writeReleaseShare(uint32_t seq) {
    rfb::MsgWriter* w = writer("writeReleaseShare");
    if (!w || !getRoom(8)) return 0;
    vlog.debug("Local releasing %u", seq);
    rdr::OutStream* os = begin(w, releaseShare);
    os->writeU32(seq);
    w->endMsg(true);
    return 8;
  }

  // Tries the sample on a deflater of its own, so that the history of the connection's stream is
  // not disturbed. An empty sample, or a failure to set zlib up, gives false.
  bool MsgWriter::isCompressible(const uint8_t* bytes, size_t count) {
    if (count == 0) return false;
    z_stream probe;
    memset(&probe, 0, sizeof(probe));
    if (deflateInit(&probe, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    // No larger than the sample: output that fills it has saved nothing, and the test for space
    // left over then gives false.
    std::vector<uint8_t> out(count);
    probe.next_in = const_cast<Bytef*>(bytes);
    probe.avail_in = static_cast<uInt>(count);
    probe.next_out = out.data();
    probe.avail_out = static_cast<uInt>(count);
    int r = deflate(&probe, Z_SYNC_FLUSH);
    size_t size = count - probe.avail_out;
    bool whole = (r == Z_OK || r == Z_BUF_ERROR) && probe.avail_in == 0 && probe.avail_out > 0;
    deflateEnd(&probe);
    // At least a tenth must be saved, flush bytes included: of 1000 bytes, 899 passes and 900 does
    // not. The division rounds down, so a sample of one byte can't pass.
    return whole && size < count * 9 / 10;
  }

}
