/*
 * Builds request bodies for block storage and parses the client's answers, then uses both to copy
 * an attached drive into a file. Reader keeps one request outstanding at a time: an attach message
 * resets its position and sends the first, and each fitting reply appends its data and sends the
 * next until next_ reaches count_.
 */
#include "tests/support/MassStorage.h"

#include "tests/support/WireReader.h"

#include <fstream>

namespace zortest {
namespace storage {

namespace {

enum ServerType { kRead = 0, kWrite = 1, kSync = 2, kEject = 3, kRelease = 4 };
enum ClientType { kAttach = 0, kDetach = 1, kReadReply = 2, kError = 3 };

WireWriter& u64(WireWriter& w, uint64_t v)
{
  return w.u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v));
}

uint64_t u64(WireReader& r)
{
  // The high half is read in a statement of its own because C++ does not fix the order in which
  // the operands of | are evaluated. Halves 1 and 2 give 0x100000002.
  uint64_t high = r.u32();
  return high << 32 | r.u32();
}

Bytes request(ServerType type, uint32_t id, uint16_t tag, uint64_t first, uint32_t count)
{
  WireWriter w;
  w.u8(type).u32(id).u16(tag);
  u64(w, first).u32(count);
  return w.take();
}

} // namespace

Bytes read(uint32_t id, uint16_t tag, uint64_t first, uint32_t count)
{
  return request(kRead, id, tag, first, count);
}

Bytes write(uint32_t id, uint16_t tag, uint64_t first, uint32_t count, const Bytes& data)
{
  Bytes out = request(kWrite, id, tag, first, count);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes sync(uint32_t id) { return WireWriter().u8(kSync).u32(id).take(); }
Bytes eject(uint32_t id) { return WireWriter().u8(kEject).u32(id).take(); }
Bytes release(uint32_t id) { return WireWriter().u8(kRelease).u32(id).take(); }

Message parse(const Bytes& body)
{
  WireReader r(body);
  Message m;
  unsigned type = r.u8();
  m.id = r.u32();
  switch (type) {
  case kAttach:
    m.kind = Message::Kind::Attach;
    m.name = r.string8();
    m.blockSize = r.u32();
    m.blockCount = u64(r);
    m.deviceType = r.u8();
    m.secondDevice = r.u8();
    m.readOnly = r.u8();
    break;
  case kDetach:
    m.kind = Message::Kind::Detach;
    break;
  case kReadReply:
    m.kind = Message::Kind::ReadReply;
    m.tag = r.u16();
    m.first = u64(r);
    m.count = r.u32();
    m.data = r.rest();
    break;
  case kError:
    m.kind = Message::Kind::Error;
    m.tag = r.u16();
    m.text = r.string8();
    break;
  default:
    throw WireError("unknown MStorage message type " + std::to_string(type));
  }
  return m;
}

Reader::Reader(std::function<void(const Bytes&)> send, std::string file)
  : send_(std::move(send)), file_(std::move(file))
{
}

void Reader::handle(const Bytes& body)
{
  Message m = parse(body);
  if (m.kind == Message::Kind::Attach) {
    id_ = m.id;
    next_ = 0;
    count_ = m.blockCount;
    // The temporary stream empties the file and closes at once, so a later attach replaces the
    // earlier drive's bytes.
    std::ofstream(file_, std::ios::binary | std::ios::trunc);
    requestNext();
  } else if (m.kind == Message::Kind::ReadReply && m.id == id_ && m.first == next_) {
    // Requiring first to equal next_ drops a repeat of a block already stored, as next_ has moved
    // past it.
    std::ofstream(file_, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(m.data.data()), static_cast<std::streamsize>(m.data.size()));
    next_ += m.count;
    requestNext();
  } else if (m.kind == Message::Kind::Error && m.id == id_) {
    // Makes the test in requestNext() fail until another attach sets both again.
    count_ = next_;
  }
}

void Reader::requestNext()
{
  // The tag is the block number's low 16 bits, so block 65536 goes out with tag 0; handle()
  // matches replies by first instead. A drive of no blocks gets no request.
  if (next_ < count_)
    send_(read(id_, static_cast<uint16_t>(next_), next_, 1));
}

} // namespace storage
} // namespace zortest
