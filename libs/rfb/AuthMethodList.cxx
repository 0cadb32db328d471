/*
 * Converts the list of authentication methods to and from its wire form and searches it by number.
 * Entries keep their wire order, and duplicates are kept as well.
 */
#include "libs/rfb/AuthMethodList.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <algorithm>

static plat::LogWriter vlog("AuthMethodList");

namespace rfb {

  AuthMethodList AuthMethodList::read(rdr::InStream& is) {
    AuthMethodList list;
    unsigned count = is.readU16();
    for (unsigned i = 0; i < count; i++) {
      Entry e;
      e.method = is.readU16();
      e.data.resize(is.readU16());
      if (!e.data.empty()) {
        const uint8_t* p = is.readBytes(e.data.data(), e.data.size());
        // readBytes may return a pointer other than the buffer it was given; only then do the
        // bytes still have to be copied into the entry.
        if (p != e.data.data()) std::copy(p, p + e.data.size(), e.data.begin());
      }
      list.entries.push_back(std::move(e));
    }
    return list;
  }

  void AuthMethodList::write(rdr::OutStream& os) const {
    // The count goes out as a u16: 65537 entries would be announced as 1, with all of them
    // following.
    PLAT_ASSERT(entries.size() <= 0xFFFF);
    os.writeU16(static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
      os.writeU16(static_cast<uint16_t>(e.method));
      os.writeU16(static_cast<uint16_t>(e.data.size()));
      if (!e.data.empty()) os.writeBytes(e.data.data(), e.data.size());
    }
  }

  void AuthMethodList::add(int method, const void* data, size_t length) {
    PLAT_ASSERT(length <= 0xFFFF);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // With the default null data and zero length this range is empty, giving an entry without
    // data.
    entries.push_back(Entry{method, std::vector<uint8_t>(bytes, bytes + length)});
  }

  const AuthMethodList::Entry* AuthMethodList::find(int method) const {
    for (const Entry& e : entries)
      if (e.method == method) return &e;
    return nullptr;
  }

}
