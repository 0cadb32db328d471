#ifndef LIBS_RFB_AUTHMETHODLIST_H
#define LIBS_RFB_AUTHMETHODLIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rdr { class InStream; class OutStream; }

namespace rfb {

  // The authentication methods a server offers, each with a block of
  // method-specific data. Wire form: u16 count; per entry u16 method,
  // u16 data length and the data; big-endian.
  class AuthMethodList {
  public:
    struct Entry {
      int method;
      std::vector<uint8_t> data;
    };

    // A new list from the wire form; each entry's data is read completely,
    // waiting for data as the stream does.
    static AuthMethodList read(rdr::InStream& is);
    void write(rdr::OutStream& os) const;

    // The data must be at most 65535 bytes.
    void add(int method, const void* data = nullptr, size_t length = 0);
    // The first entry with that method, or null.
    const Entry* find(int method) const;

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const Entry& operator[](size_t i) const { return entries[i]; }
    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }

  private:
    std::vector<Entry> entries;
  };

}

#endif
