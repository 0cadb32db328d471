/*
 * Turns FileTransfer messages into bytes and back. Each builder writes the type word through
 * start(), appends its fields in a fixed order and hands over the finished body; parse() reads the
 * type and then the same fields in the same order. A change to a builder therefore needs the same
 * change in its parse() case, and entry() and readEntry() are tied in the same way.
 */
#include "tests/support/FileTransfer.h"

#include "tests/support/WireReader.h"

namespace zortest {
namespace filetransfer {

namespace {

WireWriter start(uint32_t type)
{
  WireWriter w;
  w.u32(type);
  return w;
}

Entry readEntry(WireReader& r)
{
  Entry e;
  e.name = r.string32();
  e.size = r.u64();
  e.ctime = r.u64();
  e.atime = r.u64();
  e.mtime = r.u64();
  e.flags = r.u32();
  uint32_t count = r.u32();
  for (uint32_t i = 0; i < count; i++) {
    // The name is read in its own statement because C++ leaves the evaluation order of arguments
    // open, and the name must leave the reader before the length and the value.
    std::string name = r.string8();
    e.attributes.emplace_back(name, r.bytes(r.u32()));
  }
  return e;
}

} // namespace

// The attribute holds the mode in two bytes, high byte first: 0x81 0xa4 gives 0x81a4, which is
// octal 100644. The file type bits are still in the result, so callers mask it with 0777. A "UNIX"
// attribute of another length is passed over.
int Entry::mode() const
{
  for (const auto& a : attributes)
    if (a.first == "UNIX" && a.second.size() == 2)
      return a.second[0] << 8 | a.second[1];
  return -1;
}

Bytes entry(const Entry& e)
{
  WireWriter w;
  w.string32(e.name).u64(e.size).u64(e.ctime).u64(e.atime).u64(e.mtime).u32(e.flags);
  w.u32(static_cast<uint32_t>(e.attributes.size()));
  for (const auto& a : e.attributes)
    w.string8(a.first).u32(static_cast<uint32_t>(a.second.size())).bytes(a.second);
  return w.take();
}

Bytes shareCtrl(uint32_t seq, uint8_t code, uint32_t flags)
{
  return start(ShareCtrl).u32(seq).u8(code).u32(flags).take();
}

Bytes reqShare(uint32_t seq, const std::string& relName, uint32_t depth)
{
  return start(ReqShare).u32(seq).string32(relName).u32(depth).take();
}

// The entries are outputs of entry() laid end to end, and count must be their exact number, since
// parse() has nothing else to tell it where the list stops.
Bytes shareData(uint32_t seq, uint32_t count, const Bytes& entries)
{
  return start(ShareData).u32(seq).u32(count).bytes(entries).take();
}

Bytes reqFile(const std::string& path, uint32_t share, uint32_t file, uint64_t window,
              uint64_t from, uint64_t end, uint8_t flags)
{
  return start(ReqFile).string32(path).u32(share).u32(file).u64(window).u64(from).u64(end).u8(flags).take();
}

Bytes updateByteLimit(uint32_t share, uint32_t file, uint64_t limit)
{
  return start(UpdateByteLimit).u32(share).u32(file).u64(limit).take();
}

Bytes fileData(uint32_t share, uint32_t file, const Bytes& data)
{
  // The length field has 16 bits, so data may hold at most 65535 bytes. Empty data is meaningful:
  // the server takes it as the end of the file.
  return start(FileData).u32(share).u32(file).u16(static_cast<unsigned>(data.size())).bytes(data).take();
}

Bytes fileDataDeflated(uint32_t share, uint32_t file, const Bytes& compressed)
{
  return start(FileDataDeflated).u32(share).u32(file).u16(static_cast<unsigned>(compressed.size()))
    .bytes(compressed).take();
}

Bytes fileError(uint32_t share, uint32_t file, const std::string& text)
{
  return start(FileError).u32(share).u32(file).string32(text).take();
}

Bytes abortFile(uint32_t share, uint32_t file)
{
  return start(AbortFile).u32(share).u32(file).take();
}

Bytes releaseShare(uint32_t seq)
{
  return start(ReleaseShare).u32(seq).take();
}

// Fields that the type does not carry keep their defaults from Pdu.
Pdu parse(const Bytes& body)
{
  WireReader r(body);
  Pdu p;
  p.type = r.u32();
  switch (p.type) {
  case ShareCtrl:
    p.seq = r.u32();
    p.code = r.u8();
    p.flags = r.u32();
    break;
  case ReqShare:
    p.seq = r.u32();
    p.text = r.string32();
    p.depth = r.u32();
    break;
  case ShareData: {
    p.seq = r.u32();
    uint32_t count = r.u32();
    for (uint32_t i = 0; i < count; i++)
      p.entries.push_back(readEntry(r));
    break;
  }
  case ReqFile:
    p.text = r.string32();
    p.share = r.u32();
    p.file = r.u32();
    p.window = r.u64();
    p.start = r.u64();
    p.end = r.u64();
    p.flags = r.u8();
    break;
  case UpdateByteLimit:
    p.share = r.u32();
    p.file = r.u32();
    p.limit = r.u64();
    break;
  case FileData:
  case FileDataDeflated:
    p.share = r.u32();
    p.file = r.u32();
    p.data = r.bytes(r.u16());
    break;
  case FileError:
    p.share = r.u32();
    p.file = r.u32();
    p.text = r.string32();
    break;
  case AbortFile:
    p.share = r.u32();
    p.file = r.u32();
    break;
  case ReleaseShare:
    p.seq = r.u32();
    break;
  default:
    throw WireError("unknown FileTransfer message type " + std::to_string(p.type));
  }
  // Bytes left over mean that sender and parser disagree about the layout, so a body that is too
  // long fails just as a short one does.
  if (!r.atEnd())
    throw WireError("FileTransfer message with " + std::to_string(r.remaining()) + " bytes too many");
  return p;
}

} // namespace filetransfer
} // namespace zortest
