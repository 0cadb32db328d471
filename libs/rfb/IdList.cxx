/*
 * Holds ids as 32-bit values in memory and transfers them as 16-bit ones behind a 16-bit count.
 */
#include "libs/rfb/IdList.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <algorithm>

static plat::LogWriter vlog("IdList");

namespace rfb {

  IdList::IdList(const uint32_t* zeroTerminated) {
    // A null array gives an empty list.
    for (const uint32_t* p = zeroTerminated; p && *p; p++) ids.push_back(*p);
  }

  bool IdList::contains(uint32_t id) const {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  void IdList::remove(uint32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  }

  void IdList::write(rdr::OutStream& os) const {
    // A count of 65536 would be written as 0, with the ids still following.
    PLAT_ASSERT(ids.size() <= 0xFFFF);
    os.writeU16(static_cast<uint16_t>(ids.size()));
    for (uint32_t id : ids) os.writeU16(static_cast<uint16_t>(id));
  }

  void IdList::read(rdr::InStream& is) {
    ids.clear();
    unsigned count = is.readU16();
    // If reading throws midway, the ids read so far stay until the next read clears them.
    for (unsigned i = 0; i < count; i++) ids.push_back(is.readU16());
  }

}
