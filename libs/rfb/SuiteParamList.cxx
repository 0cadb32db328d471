/*
 * Collects named parameter blocks and serialises them in the order they were added; the limits
 * asserted in add are what let write narrow the count and data sizes to 16 bits.
 */
#include "libs/rfb/SuiteParamList.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/OutStream.h"

#include <cstring>

static plat::LogWriter vlog("SuiteParamList");

namespace rfb {

  void SuiteParamList::add(const char* name, const void* data, size_t length,
                           const IdList& suites) {
    PLAT_ASSERT(name && strlen(name) <= maxNameLength);
    PLAT_ASSERT(length <= maxDataLength);
    // Checked before the push: with 65534 entries one more fits, making 65535, the largest count a
    // u16 can carry.
    PLAT_ASSERT(entries.size() < 0xFFFF);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    entries.push_back(Entry{name, std::vector<uint8_t>(bytes, bytes + length), suites});
  }

  void SuiteParamList::write(rdr::OutStream& os) const {
    os.writeU16(static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
      os.writeString8(e.name.c_str());
      os.writeU16(static_cast<uint16_t>(e.data.size()));
      if (!e.data.empty()) os.writeBytes(e.data.data(), e.data.size());
      e.suites.write(os);
    }
  }

}
