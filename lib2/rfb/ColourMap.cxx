/*
 * Supplies the linear nearest-colour search that maps inherit unless they override it, and a
 * palette that ignores reads and writes at indices out of range.
 */
#include "lib2/rfb/ColourMap.h"

#include <climits>

namespace rfb {

  uint32_t ColourMap::findNearest(const Rgb& c) const {
    int n = size();
    uint32_t best = 0;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < n; i++) {
      Rgb e;
      lookup(i, &e);
      long long dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
      long long d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<uint32_t>(i);
      }
    }
    return best;
  }

  void ColourMapRW::copyFrom(const ColourMap& other) {
    // The other map's size sets the count: ManagedColourMap::set drops what lies past its own end,
    // and entries beyond a shorter source keep their colours.
    int n = other.size();
    for (int i = 0; i < n; i++) {
      Rgb c;
      other.lookup(i, &c);
      set(i, c);
    }
  }

  ManagedColourMap::ManagedColourMap(int n) : entries(n > 0 ? n : 0) {}

  void ManagedColourMap::lookup(int index, Rgb* out) const {
    if (index >= 0 && index < size()) *out = entries[index];
  }

  void ManagedColourMap::set(int index, const Rgb& c) {
    if (index >= 0 && index < size()) entries[index] = c;
  }

}
