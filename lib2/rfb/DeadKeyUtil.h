#ifndef LIB2_RFB_DEADKEYUTIL_H
#define LIB2_RFB_DEADKEYUTIL_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace rfb {

  // Dead keys (dead_grave .. dead_stroke) and the combining dialytika tonos.
  bool isDeadKeysym(uint32_t keysym);

  // Composes accented characters for a text-entry field: a dead key, or
  // Multi_key followed by an accent, then a base key gives one keysym.
  class DeadKeyUtil {
  public:
    struct Entry {
      uint32_t composed;
      uint32_t dead;
      uint32_t base;
    };

    DeadKeyUtil();
    virtual ~DeadKeyUtil();
    DeadKeyUtil(const DeadKeyUtil&) = delete;
    DeadKeyUtil& operator=(const DeadKeyUtil&) = delete;

    // Entries ordered by dead key, then base key; earlier tables win when
    // composing. The entries are not copied and must outlive the composer.
    void addTable(size_t count, const Entry* entries);

    // True when the composer consumed the event; the keysyms it appends to
    // output are then typed (0 types nothing) and the event goes no further.
    bool processKey(uint32_t keysym, bool down, std::vector<uint32_t>* output);

    // 0 when the pair composes nothing.
    uint32_t compose(uint32_t dead, uint32_t base) const;
    bool decompose(uint32_t composed, uint32_t* dead, uint32_t* base) const;

  private:
    struct Table {
      size_t count;
      const Entry* entries;
    };
    std::vector<Table> tables;
    // Ordered by composed keysym.
    std::vector<const Entry*> byComposed;

    uint32_t pendingDead = 0;
    bool multiKeyPending = false;
    // Keys whose press ended a sequence; their release is swallowed too.
    std::set<uint32_t> swallowedKeys;
  };

}

#endif
