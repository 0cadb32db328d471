#ifndef LIB2_TX_TXIMAGE_H
#define LIB2_TX_TXIMAGE_H

#include "lib2/rfb/ColourCube.h"
#include "lib2/rfb/ConfigurablePixelBuffer.h"
#include "lib2/rfb/TransPixelBuffer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>

// A pixel buffer that can be put into a window, backed by an XImage in the
// screen's own format, in MIT-SHM shared memory when the server allows it.
// When the logical format that clients draw in differs from the screen's,
// the pixels live in a separate buffer and only the rectangles put on the
// screen are translated.
class TXImage : public rfb::ConfigurablePixelBuffer {
public:
  // A null visual and depth 0 mean the default screen's.
  TXImage(rfb::Point size, Visual* visual = nullptr, int depth = 0);
  ~TXImage() override;
  TXImage(const TXImage&) = delete;
  TXImage& operator=(const TXImage&) = delete;

  // Clears the contents unless pf is the current format.
  void setPF(const rfb::PixelFormat& pf) override;
  // Keeps the pixels of the area both sizes share.
  void setSize(const rfb::Point& size) override;
  void resizeKeeping(const rfb::Point& size, const rfb::Rect& keep) override;
  void setColourMap(rfb::ColourMap* map);
  void put(Window window, GC gc, const rfb::Rect& rect, rfb::Point offset = rfb::Point());

  bool isShared() const { return segment != nullptr; }
  // The allocated cube of a colour-mapped screen; null on true colour.
  const rfb::ColourCube* outputColourMap() const { return outputCube.get(); }

  rfb::PixelFormat nativePF;

private:
  struct Segment;
  struct XImageDeleter {
    void operator()(XImage* image) const;
  };
  typedef std::unique_ptr<XImage, XImageDeleter> XImagePtr;
  struct FreeMemory {
    void operator()(uint8_t* p) const;
  };
  // From calloc, whose large blocks stay untouched until drawn into.
  typedef std::unique_ptr<uint8_t[], FreeMemory> PixelMemory;

  void findNativeFormat();
  void applyFormat(const rfb::PixelFormat& pf, bool clear);
  // A new XImage of the current size, shared when it can be.
  XImagePtr createXImage(std::unique_ptr<Segment>& newSegment);
  XImagePtr createSharedImage(std::unique_ptr<Segment>& newSegment);
  XImagePtr createPlainImage();
  void replaceXImage(XImagePtr image, std::unique_ptr<Segment> newSegment);
  size_t imageBytes() const;
  int imageStride() const;
  static int strideOf(const XImage* image, int width);
  // Zeroed; a size that cannot be had is an error, never a buffer without
  // memory.
  static PixelMemory allocatePixels(int width, int height, int bpp);

  XImagePtr xim;
  Visual* visual;
  int depth;
  std::unique_ptr<Segment> segment;
  std::unique_ptr<rfb::TransPixelBuffer> translator;
  std::unique_ptr<rfb::ColourCube> outputCube;
  std::unique_ptr<rfb::ColourCube> defaultCube;
  rfb::ColourMap* givenMap = nullptr;
  // The logical pixels when they are not the XImage's own.
  PixelMemory separate;
};

#endif
