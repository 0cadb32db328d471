#ifndef LIBS_RFB_SUITEPARAMLIST_H
#define LIBS_RFB_SUITEPARAMLIST_H

#include "libs/rfb/IdList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rdr { class OutStream; }

namespace rfb {

  // Named parameter blocks that may accompany a cipher-suite request, each
  // for the suites it lists. Wire form: u16 count; per entry the name with
  // a one-byte length, u16 data length and the data, and the suite ids.
  class SuiteParamList {
  public:
    enum { maxNameLength = 31, maxDataLength = 0xFFFF };

    struct Entry {
      std::string name;
      std::vector<uint8_t> data;
      IdList suites;
    };

    // The name must be at most maxNameLength bytes and the data at most
    // maxDataLength.
    void add(const char* name, const void* data, size_t length, const IdList& suites);

    size_t size() const { return entries.size(); }
    const Entry& operator[](size_t i) const { return entries[i]; }

    void write(rdr::OutStream& os) const;

  private:
    std::vector<Entry> entries;
  };

}

#endif
