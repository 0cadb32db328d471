/*
 * Parses incoming file-transfer messages and passes their contents to the extension as handler
 * calls. readMsg runs the method that state points at: readType first, which picks a body reader,
 * then that reader again for as long as the message is incomplete. headerRead, the counters and
 * the stream's checkpoints record how far a listing or data message got, so that its finished
 * parts are not handled twice. Short messages keep no such record and are read again from just
 * after their type. One inflater serves the compressed data of the whole connection, so its
 * messages must be inflated in the order they were deflated.
 */
#include "libs/ft/MsgReader.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "libs/ft/Extension.h"
#include "libs/ft/MsgWriter.h"
#include "libs/ft/ShareEntry.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

  plat::LogWriter vlog("FTMsgReader");

  ft::TransferId readId(rdr::InStream* is) {
    ft::TransferId id;
    id.share = is->readU32();
    id.file = is->readU32();
    return id;
  }

  void initInflate(z_stream* z) {
    // The zeroed fields make zlib use its own allocator and start without input.
    memset(z, 0, sizeof(*z));
    if (inflateInit(z) != Z_OK) throw plat::Exception("MsgReader: inflateInit failed");
  }

}

namespace ft {

  MsgReader::MsgReader(rfb::Connection* c, Extension* ext)
    : conn(c), extension(ext), state(&MsgReader::readType), headerRead(false), listSeq(0),
      listCount(0), listReceived(0), dataRemaining(0), compressed(256) {
    initInflate(&inflater);
  }

  MsgReader::~MsgReader() {
    logTotals();
    inflateEnd(&inflater);
  }

  void MsgReader::logTotals() {
    vlog.debug("uncompressed: %li, compressed: %li", static_cast<long>(inflater.total_out),
               static_cast<long>(inflater.total_in));
  }

  // The inflater's history must match the peer's deflater, so this is right only at the point in
  // the stream where the peer starts a new one. The totals are logged first because they restart
  // with the new stream.
  void MsgReader::resetInflate() {
    logTotals();
    inflateEnd(&inflater);
    initInflate(&inflater);
  }

  bool MsgReader::readMsg(rdr::InStream* is) {
    // When the call returns false or throws, state stays as it is, so the next call resumes the
    // same body.
    bool done = (this->*state)(is);
    if (done) state = &MsgReader::readType;
    return done;
  }

  bool MsgReader::readType(rdr::InStream* is) {
    // Indexed by type minus one, so the order here must be that of the message numbers in
    // MsgWriter.
    static const State bodies[] = {
      &MsgReader::readShareCtrl, &MsgReader::readReqShare, &MsgReader::readShareData,
      &MsgReader::readReqFile, &MsgReader::readUpdateByteLimit, &MsgReader::readFileData,
      &MsgReader::readFileError, &MsgReader::readAbortFile, &MsgReader::readReleaseShare,
      &MsgReader::readFileDataDeflated};
    uint32_t type = is->readU32();
    is->setCheckpoint();
    if (type < MsgWriter::shareCtrl || type > MsgWriter::fileDataDeflated)
      throw plat::ExceptionFmt("Unexpected PDU type: %u", type);
    state = bodies[type - 1];
    headerRead = false;
    return (this->*state)(is);
  }

  bool MsgReader::readShareCtrl(rdr::InStream* is) {
    uint32_t seq = is->readU32();
    uint8_t code = is->readU8();
    // The flags may be left out, which counts as 0.
    uint32_t flags = is->atEnd() ? 0 : is->readU32();
    extension->handleShareCtrl(conn, seq, code, flags);
    return true;
  }

  bool MsgReader::readReqShare(rdr::InStream* is) {
    uint32_t seq = is->readU32();
    plat::String relName("");
    uint32_t depth = 0;
    if (is->atEnd()) {
      vlog.info("Using defaults for relName/depth\n");
    } else {
      relName = plat::String::adopt(is->readString(ShareEntry::maxNameLength));
      if (is->atEnd())
        vlog.info("Using defaults for relName/depth\n");
      else
        depth = is->readU32();
    }
    extension->handleReqShare(conn, seq, relName, depth);
    return true;
  }

  bool MsgReader::readShareData(rdr::InStream* is) {
    // Runs once per listing. A resumed call skips it and goes on with entry number listReceived.
    if (!headerRead) {
      listSeq = is->readU32();
      listCount = is->readU32();
      if (listCount > maxListing)
        throw plat::ExceptionFmt("Share listing of %u entries is too long", listCount);
      listReceived = 0;
      is->setCheckpoint();
      headerRead = true;
    }
    // A count of 0 is no empty batch but the mark that the share's listing is finished.
    if (listCount == 0) {
      headerRead = false;
      extension->handleShareDataEOF(conn, listSeq);
      return true;
    }
    while (listReceived < listCount) {
      std::unique_ptr<ShareEntry> entry(new ShareEntry);
      try {
        entry->read(is);
        // The message ended before the promised count. Entries already handed over stay valid and
        // the message counts as handled, so the connection goes on.
        entry->validateName();
      } catch (rdr::EndOfMsg&) {
        vlog.error("Bad numFiles: %u received, %u expected", listReceived, listCount);
        headerRead = false;
        // Caught apart from the errors below, so that waiting for more bytes is not logged as one.
        // The half-read entry is freed and read anew.
        return true;
      } catch (rdr::BlockException&) {
        throw;
      } catch (plat::Exception& e) {
        vlog.error("Unexpected error reading file list: %s", e.str());
        throw;
      }
      // The extension takes over the entry. The checkpoint follows at once, so that a later wait
      // does not deliver it again.
      extension->handleShareData(conn, listSeq, entry.release());
      is->setCheckpoint();
      listReceived++;
    }
    headerRead = false;
    return true;
  }

  bool MsgReader::readReqFile(rdr::InStream* is) {
    plat::String path = plat::String::adopt(is->readString(ShareEntry::maxNameLength));
    TransferId id = readId(is);
    uint64_t window = is->readU64();
    // The defaults ask for the whole file. The message may end after any of the optional fields:
    // with only a start, end stays at UINT64_MAX and flags at 0.
    uint64_t start = 0, end = UINT64_MAX;
    uint8_t flags = 0;
    bool defaults = true;
    if (!is->atEnd()) {
      start = is->readU64();
      if (!is->atEnd()) {
        end = is->readU64();
        if (!is->atEnd()) {
          flags = is->readU8();
          defaults = false;
        }
      }
    }
    if (defaults) vlog.info("Using defaults for start/end/flags\n");
    vlog.debug("Beginning upload");
    extension->handleReqFile(conn, path, id, window, start, end, flags);
    return true;
  }

  bool MsgReader::readUpdateByteLimit(rdr::InStream* is) {
    TransferId id = readId(is);
    uint64_t limit = is->readU64();
    extension->handleUpdateByteLimit(conn, id, limit);
    return true;
  }

  void MsgReader::readDataHeader(rdr::InStream* is) {
    if (headerRead) return;
    dataId = readId(is);
    dataRemaining = is->readU16();
    headerRead = true;
    is->setCheckpoint();
  }

  // Passes bytes on as they arrive instead of waiting for the whole message. With a length of 1000
  // and 300 bytes at hand, the handler gets 300 and dataRemaining keeps 700 for the next call. A
  // length of 0 in the header means the end of the file.
  bool MsgReader::readFileData(rdr::InStream* is) {
    readDataHeader(is);
    if (dataRemaining == 0) {
      headerRead = false;
      extension->handleFileEOF(conn, dataId);
      return true;
    }
    while (dataRemaining > 0) {
      if (is->avail() == 0 && !is->check(false, 1)) return false;
      size_t n = std::min<size_t>(dataRemaining, is->avail());
      extension->handleFileData(conn, dataId, is->getPtr(), static_cast<int>(n));
      // Skipped only after the call, since the handler reads straight from the stream's buffer.
      is->skip(n);
      is->setCheckpoint();
      dataRemaining = static_cast<uint16_t>(dataRemaining - n);
    }
    headerRead = false;
    return true;
  }

  bool MsgReader::readFileDataDeflated(rdr::InStream* is) {
    if (!headerRead) {
      readDataHeader(is);
      // The end of a file comes as a plain data message of length 0, even for a compressed
      // transfer, so an empty deflated one is an error.
      if (dataRemaining == 0) {
        headerRead = false;
        throw plat::AssertionFail("dataLenPending != 0", "libs/ft/MsgReader", 246);
      }
      compressed.clear();
    }
    // Only gathers the bytes. Nothing is inflated until the message is whole, so a wait in between
    // leaves the inflater untouched.
    while (dataRemaining > 0) {
      if (is->avail() == 0 && !is->check(false, 1)) return false;
      size_t n = std::min<size_t>(dataRemaining, is->avail());
      compressed.writeBytes(is->getPtr(), n);
      is->skip(n);
      is->setCheckpoint();
      dataRemaining = static_cast<uint16_t>(dataRemaining - n);
    }
    inflateCollected();
    compressed.clear();
    headerRead = false;
    return true;
  }

  void MsgReader::inflateCollected() {
    uint8_t out[4096];
    inflater.next_in = const_cast<Bytef*>(compressed.data());
    inflater.avail_in = static_cast<uInt>(compressed.length());
    // Runs until zlib can make no more progress, which it reports as Z_BUF_ERROR. For 10000 bytes
    // of output the handler gets 4096, 4096 and 1808. Z_STREAM_END also throws, as the stream must
    // stay open across messages.
    for (;;) {
      inflater.next_out = out;
      inflater.avail_out = sizeof(out);
      int r = inflate(&inflater, Z_SYNC_FLUSH);
      if (r == Z_BUF_ERROR) break;
      if (r != Z_OK) throw plat::ExceptionFmt("ft::MsgReader: inflate failed: %i", r);
      size_t produced = sizeof(out) - inflater.avail_out;
      // A call may use up input without giving output, and that must not reach the handler as an
      // empty piece.
      if (produced) extension->handleFileData(conn, dataId, out, static_cast<int>(produced));
    }
  }

  bool MsgReader::readFileError(rdr::InStream* is) {
    TransferId id = readId(is);
    plat::String text = plat::String::adopt(is->readString(ShareEntry::maxNameLength));
    extension->handleFileError(conn, id, text);
    return true;
  }

  bool MsgReader::readAbortFile(rdr::InStream* is) {
    extension->handleAbortFile(conn, readId(is));
    return true;
  }

  bool MsgReader::readReleaseShare(rdr::InStream* is) {
    extension->handleReleaseShare(conn, is->readU32());
    return true;
  }

}
