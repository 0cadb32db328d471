/*
 * Keeps a malloc'd block of pixels in step with the size, stride, data pointer and capacity that
 * describe it. Size and format changes follow one path: bytesFor checks the new dimensions, the
 * fields are written, and allocate backs them with memory. Because the check comes first, a
 * refused size leaves the buffer as it was. setData and releaseData pass ownership of the block in
 * and out, while resizeKeeping builds a second block and swaps it in so that pixels keep their
 * coordinates.
 */
#include "lib2/rfb/ManagedPixelBuffer.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ImageLoader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

  plat::LogWriter vlog("ManagedPixelBuffer");

}

namespace rfb {

  void ManagedPixelBuffer::FreeMemory::operator()(uint8_t* p) const { free(p); }

  ManagedPixelBuffer::ManagedPixelBuffer() : capacity_(0), ownColourMap(false) {}

  // The base gets an empty rectangle at r.tl, so the origin is set but the size stays 0 until
  // bytesFor has accepted it.
  ManagedPixelBuffer::ManagedPixelBuffer(const PixelFormat& pf, const Rect& r, ColourMap* cm)
    : ConfigurablePixelBuffer(pf, Rect(r.tl, r.tl), cm), capacity_(0), ownColourMap(false) {
    // Called for its exception; the result is not needed here.
    bytesFor(r.width(), r.height(), pf.bpp);
    width_ = r.width();
    height_ = r.height();
    allocate();
  }

  ManagedPixelBuffer::ManagedPixelBuffer(const PixelFormat& pf, const Point& size, ColourMap* cm)
    : ManagedPixelBuffer(pf, Rect(0, 0, size.x, size.y), cm) {}

  ManagedPixelBuffer::ManagedPixelBuffer(ImageLoader* loader) : capacity_(0), ownColourMap(false) {
    if (!loader) return;
    format = loader->getPF();
    Point size = loader->getSize();
    bytesFor(size.x, size.y, format.bpp);
    width_ = size.x;
    height_ = size.y;
    allocate();
    loader->load(this, Point(0, 0));
  }

  ManagedPixelBuffer::~ManagedPixelBuffer() {
    memory.reset();
    // The map is owned only when the flag says so.
    if (ownColourMap) delete colourMap;
  }

  size_t ManagedPixelBuffer::bytesFor(int width, int height, int bpp) {
    if (width < 0 || height < 0)
      throw plat::ExceptionFmt("Invalid pixel buffer size %dx%d", width, height);
    size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    size_t bytesPerPixel = static_cast<size_t>(bpp / 8);
    // Row offsets are computed in ptrdiff_t, so the block must fit in it.
    size_t limit = PTRDIFF_MAX;
    // Dividing the limit avoids computing a product that could wrap: w * h is evaluated only once
    // h <= limit / w holds. 1920x1080 at 32 bpp passes and gives 1920 * 1080 * 4 = 8294400 bytes.
    if (w != 0 && h != 0 && bytesPerPixel != 0 &&
        (h > limit / w || bytesPerPixel > limit / (w * h)))
      throw plat::ExceptionFmt("Pixel buffer of %dx%d at %d bpp is too large", width, height, bpp);
    return w * h * bytesPerPixel;
  }

  // Makes the block fit the current size and format. Going from 100x100 to 50x50 at 32 bpp keeps
  // the 40000-byte block and uses 10000 of it. Pixels are neither moved nor cleared, so callers
  // must redraw after it.
  void ManagedPixelBuffer::allocate() {
    size_t size = sizeBytes();
    stride = width_;
    if (size == 0) {
      memory.reset();
      data = nullptr;
      capacity_ = 0;
      return;
    }
    if (size > capacity_) {
      uint8_t* fresh = static_cast<uint8_t*>(malloc(size));
      if (!fresh) {
        // Never keep a size that the memory held cannot back.
        free(releaseData());
        throw std::bad_alloc();
      }
      setData(fresh, size);
    }
    data = memory.get();
  }

  // The size must be set beforehand, because the capacity is checked against it. The stride
  // becomes the width, so rows in mem must follow each other without gaps.
  void ManagedPixelBuffer::setData(uint8_t* mem, size_t capacity) {
    std::unique_ptr<uint8_t[], FreeMemory> adopted(mem);
    capacity_ = capacity;
    PLAT_ASSERT(capacity_ >= sizeBytes());
    memory = std::move(adopted);
    data = memory.get();
    stride = width_;
  }

  void ManagedPixelBuffer::setDataRect(uint8_t* mem, size_t capacity, const Rect& r) {
    // Takes ownership at once, so that mem is freed if bytesFor throws.
    std::unique_ptr<uint8_t[], FreeMemory> adopted(mem);
    bytesFor(r.width(), r.height(), format.bpp);
    origin = r.tl;
    width_ = r.width();
    height_ = r.height();
    setData(adopted.release(), capacity);
  }

  // The returned pointer is the last reference to the block. Format, origin and colour map stay as
  // they were.
  uint8_t* ManagedPixelBuffer::releaseData() {
    width_ = height_ = stride = 0;
    capacity_ = 0;
    data = nullptr;
    return memory.release();
  }

  void ManagedPixelBuffer::setColourMap(ColourMap* cm, bool own) {
    // Passing the current map again must not delete it; then only the ownership flag changes.
    if (ownColourMap && colourMap != cm) delete colourMap;
    colourMap = cm;
    ownColourMap = own;
  }

  // Existing pixels are not converted to the new format.
  void ManagedPixelBuffer::setPF(const PixelFormat& pf) {
    bytesFor(width_, height_, pf.bpp);
    format = pf;
    allocate();
  }

  void ManagedPixelBuffer::setSize(const Point& size) {
    if (size.x == width_ && size.y == height_) return;
    if (preserveOnResize) {
      resizeKeeping(size, getRect());
      return;
    }
    bytesFor(size.x, size.y, format.bpp);
    width_ = size.x;
    height_ = size.y;
    allocate();
  }

  // The origin stays put and keep is in the coordinates of getRect, so a kept pixel has the same
  // coordinates afterwards. The rest of the new area is zero from calloc.
  void ManagedPixelBuffer::resizeKeeping(const Point& size, const Rect& keep) {
    if (size.x == width_ && size.y == height_) return;
    size_t newBytes = bytesFor(size.x, size.y, format.bpp);
    Rect kept = keep.intersect(getRect())
                  .intersect(Rect(origin.x, origin.y, origin.x + size.x, origin.y + size.y));
    std::unique_ptr<uint8_t[], FreeMemory> fresh;
    if (newBytes) {
      fresh.reset(static_cast<uint8_t*>(calloc(newBytes, 1)));
      if (!fresh) throw std::bad_alloc();
    }
    if (!kept.is_empty()) {
      int pixelBytes = bytesPerPixel();
      // Byte offset of the first kept pixel in the new block. With origin (0,0), a new width of
      // 100, kept.tl at (10,2) and 4 bytes per pixel it is (2 * 100 + 10) * 4 = 840.
      size_t at = (static_cast<size_t>(kept.tl.y - origin.y) * size.x + (kept.tl.x - origin.x)) *
                  pixelBytes;
      int oldStride;
      const uint8_t* from = getPixelsR(kept, &oldStride);
      copyRows(from, fresh.get() + at, kept.width(), kept.height(), pixelBytes, oldStride, size.x);
    }
    // Frees the old block, so it has to come after the copy that reads from it.
    memory = std::move(fresh);
    capacity_ = newBytes;
    width_ = size.x;
    height_ = size.y;
    stride = width_;
    data = memory.get();
  }

}
