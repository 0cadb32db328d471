#ifndef LIBS_FT_MSGREADER_H
#define LIBS_FT_MSGREADER_H

#include "lib1/rdr/MemOutStream.h"
#include "libs/ft/TransferId.h"

#include <zlib.h>

#include <cstdint>

namespace rdr { class InStream; }
namespace rfb { class Connection; }

namespace ft {

  class Extension;

  // Turns the file-transfer messages of one connection into calls on the
  // engine. Restartable: a message may arrive in any number of pieces.
  class MsgReader {
  public:
    // A listing of more entries ends the connection.
    static constexpr uint32_t maxListing = 1000000;

    MsgReader(rfb::Connection* conn, Extension* extension);
    ~MsgReader();
    MsgReader(const MsgReader&) = delete;
    MsgReader& operator=(const MsgReader&) = delete;

    // True when a whole message was handled, false when more bytes are
    // needed; BlockException and every error pass out.
    bool readMsg(rdr::InStream* is);
    void resetInflate();

  private:
    typedef bool (MsgReader::*State)(rdr::InStream*);

    bool readType(rdr::InStream* is);
    bool readShareCtrl(rdr::InStream* is);
    bool readReqShare(rdr::InStream* is);
    bool readShareData(rdr::InStream* is);
    bool readReqFile(rdr::InStream* is);
    bool readUpdateByteLimit(rdr::InStream* is);
    bool readFileData(rdr::InStream* is);
    bool readFileError(rdr::InStream* is);
    bool readAbortFile(rdr::InStream* is);
    bool readReleaseShare(rdr::InStream* is);
    bool readFileDataDeflated(rdr::InStream* is);
    // The id and length of a data message; true once they are read.
    void readDataHeader(rdr::InStream* is);
    void inflateCollected();
    void logTotals();

    rfb::Connection* conn;
    Extension* extension;
    State state;
    bool headerRead;
    uint32_t listSeq, listCount, listReceived;
    uint16_t dataRemaining;
    TransferId dataId;
    rdr::MemOutStream compressed;
    z_stream inflater;
  };

}

#endif
