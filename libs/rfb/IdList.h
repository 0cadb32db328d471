#ifndef LIBS_RFB_IDLIST_H
#define LIBS_RFB_IDLIST_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace rdr { class InStream; class OutStream; }

namespace rfb {

  // An ordered list of 16-bit protocol ids (security types or cipher
  // suites). Wire form: u16 count, then each id as u16, big-endian.
  class IdList {
  public:
    IdList() {}
    IdList(std::initializer_list<uint32_t> ids) : ids(ids) {}
    // From a zero-terminated array such as a security-type group.
    explicit IdList(const uint32_t* zeroTerminated);

    size_t size() const { return ids.size(); }
    bool empty() const { return ids.empty(); }
    uint32_t operator[](size_t i) const { return ids[i]; }
    std::vector<uint32_t>::const_iterator begin() const { return ids.begin(); }
    std::vector<uint32_t>::const_iterator end() const { return ids.end(); }

    void add(uint32_t id) { ids.push_back(id); }
    void clear() { ids.clear(); }
    bool contains(uint32_t id) const;
    // Removes every occurrence, keeping the order of the rest.
    void remove(uint32_t id);

    // Ids above 65535 are written as their low 16 bits.
    void write(rdr::OutStream& os) const;
    // Empties the list, then reads the wire form.
    void read(rdr::InStream& is);

    bool operator==(const IdList& other) const { return ids == other.ids; }

  private:
    std::vector<uint32_t> ids;
  };

}

#endif
