/*
 * Reads a count and that many signed 32-bit encodings, refusing a count above 255 before
 * allocating.
 */
#include "libs/rfb/CEncodingListExt.h"

#include "lib1/rdr/InStream.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/ProtocolError.h"

namespace rfb {

  CEncodingListExt* CEncodingListExt::instance() {
    static CEncodingListExt ext;
    return &ext;
  }

  bool CEncodingListExt::readMsg(rdr::InStream* is, Connection* conn) {
    uint32_t count = is->readU32();
    if (count > 255) throw ProtocolError("Too many encodings in EncodingList");
    std::vector<int> encodings(count);
    for (int& e : encodings) e = is->readS32();
    // Stored only after every entry is read, so a read that throws leaves the earlier list.
    conn->peerEncodings = std::move(encodings);
    return true;
  }

}
