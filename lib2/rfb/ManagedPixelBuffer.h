#ifndef LIB2_RFB_MANAGEDPIXELBUFFER_H
#define LIB2_RFB_MANAGEDPIXELBUFFER_H

#include "lib2/rfb/ConfigurablePixelBuffer.h"

#include <cstddef>
#include <memory>

namespace rfb {

  class ImageLoader;

  // A buffer that owns its pixel memory. The memory only grows while the
  // size is not 0, so repeated resizing does not reallocate.
  class ManagedPixelBuffer : public ConfigurablePixelBuffer {
  public:
    ManagedPixelBuffer();
    ManagedPixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm = nullptr);
    ManagedPixelBuffer(const PixelFormat& pf, const Point& size, ColourMap* cm = nullptr);
    // Takes format and size from the loader and lets it fill the buffer;
    // a null loader leaves the buffer empty.
    explicit ManagedPixelBuffer(ImageLoader* loader);
    ~ManagedPixelBuffer() override;
    ManagedPixelBuffer(const ManagedPixelBuffer&) = delete;
    ManagedPixelBuffer& operator=(const ManagedPixelBuffer&) = delete;

    void setPF(const PixelFormat& pf) override;
    void setSize(const Point& size) override;
    void resizeKeeping(const Point& size, const Rect& keep) override;

    void allocate();
    // Adopts memory made with malloc or calloc of capacity bytes.
    void setData(uint8_t* memory, size_t capacity);
    void setDataRect(uint8_t* memory, size_t capacity, const Rect& r);
    // Hands the memory (for free) to the caller and leaves the buffer empty.
    uint8_t* releaseData();
    void setColourMap(ColourMap* cm, bool own);

    // width x height x bytes per pixel; throws when that does not fit.
    size_t sizeBytes() const { return bytesFor(width_, height_, format.bpp); }
    size_t capacity() const { return capacity_; }

    // Refuses negative sizes and sizes beyond the address space.
    static size_t bytesFor(int width, int height, int bpp);

  private:
    struct FreeMemory {
      void operator()(uint8_t* p) const;
    };
    // From the C allocator, whose zeroed blocks stay untouched until used.
    std::unique_ptr<uint8_t[], FreeMemory> memory;
    size_t capacity_;
    bool ownColourMap;
  };

}

#endif
