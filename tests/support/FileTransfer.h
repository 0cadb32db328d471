#ifndef TESTS_SUPPORT_FILETRANSFER_H
#define TESTS_SUPPORT_FILETRANSFER_H

#include "tests/support/WireWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace zortest {

// The messages of the "FileTransfer" extension: bodies as they follow the
// extension name, built and parsed independently of the viewer's code.
namespace filetransfer {

enum Type : uint32_t {
  ShareCtrl = 1, ReqShare = 2, ShareData = 3, ReqFile = 4, UpdateByteLimit = 5, FileData = 6,
  FileError = 7, AbortFile = 8, ReleaseShare = 9, FileDataDeflated = 10
};

struct Entry {
  std::string name;
  uint32_t flags = 0; // 1 folder, 2 hidden, 4 read-only
  uint64_t size = 0, ctime = 0, atime = 0, mtime = 0;
  std::vector<std::pair<std::string, Bytes>> attributes;
  // The mode of the "UNIX" attribute, -1 without one.
  int mode() const;
};

Bytes entry(const Entry& e);
Bytes shareCtrl(uint32_t seq, uint8_t code, uint32_t flags);
Bytes reqShare(uint32_t seq, const std::string& relName, uint32_t depth);
// count 0 is the end of the listing; the entries are marshalled already.
Bytes shareData(uint32_t seq, uint32_t count, const Bytes& entries);
Bytes reqFile(const std::string& path, uint32_t share, uint32_t file, uint64_t window,
              uint64_t start, uint64_t end, uint8_t flags);
Bytes updateByteLimit(uint32_t share, uint32_t file, uint64_t limit);
Bytes fileData(uint32_t share, uint32_t file, const Bytes& data);
Bytes fileDataDeflated(uint32_t share, uint32_t file, const Bytes& compressed);
Bytes fileError(uint32_t share, uint32_t file, const std::string& text);
Bytes abortFile(uint32_t share, uint32_t file);
Bytes releaseShare(uint32_t seq);

// One message of the client, with the fields of its type set.
struct Pdu {
  uint32_t type = 0;
  uint32_t seq = 0;       // ShareCtrl, ReqShare, ShareData, ReleaseShare
  uint8_t code = 0;       // ShareCtrl
  uint32_t flags = 0;     // ShareCtrl; ReqFile's request flags
  std::string text;       // ReqShare relName, ReqFile path, FileError text
  uint32_t depth = 0;     // ReqShare
  std::vector<Entry> entries; // ShareData
  uint32_t share = 0, file = 0;
  uint64_t window = 0, start = 0, end = 0, limit = 0;
  Bytes data;             // FileData, FileDataDeflated
};

// Throws WireError for a body shorter than its fields or of an unknown type.
Pdu parse(const Bytes& body);

} // namespace filetransfer
} // namespace zortest

#endif
