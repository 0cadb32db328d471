#ifndef LIB2_RFB_COLOURMAP_H
#define LIB2_RFB_COLOURMAP_H

#include "lib2/rfb/Rgb.h"

#include <cstdint>
#include <vector>

namespace rfb {

  // Turns the index of a colour-mapped pixel into a colour and back.
  class ColourMap {
  public:
    virtual ~ColourMap() {}
    virtual void lookup(int index, Rgb* out) const = 0;
    virtual int size() const = 0;
    // The entry closest to c; the lowest index among equals; 0 when empty.
    virtual uint32_t findNearest(const Rgb& c) const;
    // A cube whose cells hold their own index, so that per-channel
    // contributions add up to a pixel.
    virtual bool isOrthogonal() const { return false; }
  };

  class ColourMapRW : public ColourMap {
  public:
    virtual void set(int index, const Rgb& c) = 0;
    // Copies the other map's entries; this map keeps its size.
    virtual void copyFrom(const ColourMap& other);
  };

  // A map that owns its entries, such as the server's palette.
  class ManagedColourMap : public ColourMapRW {
  public:
    explicit ManagedColourMap(int size = 256);
    void lookup(int index, Rgb* out) const override;
    int size() const override { return static_cast<int>(entries.size()); }
    void set(int index, const Rgb& c) override;

  private:
    std::vector<Rgb> entries;
  };

}

#endif
