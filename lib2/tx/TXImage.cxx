/*
 * Holds a picture in client memory and copies rectangles of it into X windows. The constructor
 * makes the XImage, works out the screen's format and applies it, which points the inherited data
 * and stride at the XImage's own pixels or at a separate buffer. Clients draw through that pair,
 * and put sends the result, translating into the XImage first when the two are apart. A change of
 * size builds new memory and swaps it in, so pointers to the pixels do not survive it. A non-null
 * segment marks the XImage's pixels as shared memory.
 */
#include "lib2/tx/TXImage.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/TransPixelBuffer.h"
#include "lib2/tx/TXUtil.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

  plat::LogWriter vlog("TXImage");

  // A size of 4 asks for 4 * 4 * 4 = 64 colours. The lower bound of 2 keeps the divisor n - 1 in
  // findNativeFormat from being zero.
  plat::IntParameter colorCubeSize("ColorCubeSize",
    "Size of NxNxN color cube to allocate for colormapped displays (2 to 6)", 4, true,
    nullptr, 2, 6);

  // Gives the shift of a colour mask, such as 16 for 0xff0000. Zero is tested first because
  // __builtin_ctzl is undefined for it.
  int trailingZeros(unsigned long mask) { return mask ? __builtin_ctzl(mask) : 0; }

  // X addresses image pixels with 16-bit coordinates, so nothing larger
  // can ever be put on the screen.
  const int maxImageSide = 32767;

  // Zero passes, so an empty image is allowed; createXImage then takes the plain path.
  void checkSize(int width, int height) {
    if (width < 0 || height < 0 || width > maxImageSide || height > maxImageSide)
      throw plat::ExceptionFmt("Invalid image size %dx%d", width, height);
  }

}

void TXImage::FreeMemory::operator()(uint8_t* p) const { free(p); }

TXImage::PixelMemory TXImage::allocatePixels(int width, int height, int bpp) {
  size_t bytes = rfb::ManagedPixelBuffer::bytesFor(width, height, bpp);
  // An empty image still asks for one byte, because calloc may answer a size of zero with null,
  // which would be taken for a lack of memory.
  PixelMemory pixels(static_cast<uint8_t*>(calloc(bytes ? bytes : 1, 1)));
  if (!pixels)
    throw plat::ExceptionFmt("Not enough memory for an image of %dx%d", width, height);
  return pixels;
}

// A System V segment shared with the X server; removed from the system as
// soon as the server has attached it, so that it cannot outlive us.
struct TXImage::Segment {
  Segment() {
    // Zero is a valid segment id and shmat reports failure as -1, so -1 stands for "not made yet"
    // in both fields. The destructor relies on it to undo just the steps that were reached.
    info.shmid = -1;
    info.shmaddr = reinterpret_cast<char*>(-1);
    info.readOnly = False;
    info.shmseg = 0;
  }
  ~Segment() {
    if (attached) XShmDetach(toolkitDisplay, &info);
    if (info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info.shmaddr);
    if (info.shmid != -1 && !removed) shmctl(info.shmid, IPC_RMID, nullptr);
  }
  XShmSegmentInfo info;
  bool attached = false;
  bool removed = false;
};

// XDestroyImage also frees the pixels that data points to. Pixels from calloc may go that way, but
// those of a segment may not, so data must be null by then.
void TXImage::XImageDeleter::operator()(XImage* image) const {
  XDestroyImage(image);
}

TXImage::TXImage(rfb::Point size, Visual* visual_, int depth_)
  : visual(visual_), depth(depth_) {
  if (!visual) visual = DefaultVisual(toolkitDisplay, DefaultScreen(toolkitDisplay));
  if (!depth) depth = DefaultDepth(toolkitDisplay, DefaultScreen(toolkitDisplay));
  // The size is checked before createXImage reads it from width_ and height_. The native format
  // has to be known before applyFormat can compare with it, and nothing needs clearing because the
  // new memory is already zero.
  checkSize(size.x, size.y);
  width_ = size.x;
  height_ = size.y;
  std::unique_ptr<Segment> newSegment;
  XImagePtr image = createXImage(newSegment);
  replaceXImage(std::move(image), std::move(newSegment));
  findNativeFormat();
  applyFormat(nativePF, false);
}

TXImage::~TXImage() {
  // The translator refers to this buffer and to outputCube, so it goes before either of them.
  translator.reset();
  // Shared pixels are the segment's; the XImage must not free them.
  if (xim && segment) xim->data = nullptr;
  xim.reset();
  segment.reset();
}

size_t TXImage::imageBytes() const {
  size_t perLine = xim->bytes_per_line > 0 ? static_cast<size_t>(xim->bytes_per_line) : 0;
  size_t rows = height_ > 0 ? static_cast<size_t>(height_) : 0;
  // Dividing instead of multiplying finds an overflow before it happens.
  if (rows && perLine > SIZE_MAX / rows)
    throw plat::ExceptionFmt("Image of %dx%d is too large", width_, height_);
  return perLine * rows;
}

int TXImage::imageStride() const { return strideOf(xim.get(), width_); }

// Counts in pixels, not bytes: 400 bytes per line at 32 bits per pixel give 400 / 4 = 100. An
// image without columns gives 0, and the width is used instead. It is first called after
// findNativeFormat has refused anything but 8, 16 or 32 bits, so the divisor is at least 1.
int TXImage::strideOf(const XImage* image, int width) {
  int pixels = image->bytes_per_line / (image->bits_per_pixel / 8);
  return pixels ? pixels : width;
}

// Leaves newSegment null when the image is plain, which is how the caller learns the kind. An
// empty image skips shared memory, as a segment of zero bytes cannot be made.
TXImage::XImagePtr TXImage::createXImage(std::unique_ptr<Segment>& newSegment) {
  if (width_ > 0 && height_ > 0) {
    if (!XShmQueryExtension(toolkitDisplay)) {
      static bool logged = false;
      if (!logged) vlog.info("MIT-SHM extension not available");
      logged = true;
    } else {
      try {
        return createSharedImage(newSegment);
      } catch (plat::Exception& e) {
        vlog.info("%s", e.str());
        // A segment left from the failed attempt would make put and the destructor treat the plain
        // image as shared.
        newSegment.reset();
      }
    }
  }
  return createPlainImage();
}

TXImage::XImagePtr TXImage::createSharedImage(std::unique_ptr<Segment>& newSegment) {
  newSegment.reset(new Segment);
  XShmSegmentInfo* info = &newSegment->info;
  XImagePtr image(XShmCreateImage(toolkitDisplay, visual, depth, ZPixmap, nullptr, info,
                                  width_, height_));
  if (!image) throw plat::Exception("XShmCreateImage failed");
  // Shared pixels belong to the segment, never to the XImage.
  struct DataGuard {
    // The guard is declared after the image, so on an exception it runs first and clears data
    // before the image is destroyed.
    ~DataGuard() { if (image) image->data = nullptr; }
    XImage* image;
  } guard{image.get()};

  size_t rows = static_cast<size_t>(height_);
  size_t perLine = image->bytes_per_line > 0 ? static_cast<size_t>(image->bytes_per_line) : 0;
  if (!perLine || perLine > SIZE_MAX / rows)
    throw plat::ExceptionFmt("shmget: %s (%d) (%dx%dx%d)", strerror(EINVAL), EINVAL, width_,
                             height_, depth);
  info->shmid = shmget(IPC_PRIVATE, perLine * rows, IPC_CREAT | 0600);
  if (info->shmid < 0) {
    // errno is saved at once, before building the message can change it.
    int err = errno;
    throw plat::ExceptionFmt("shmget: %s (%d) (%dx%dx%d)", strerror(err), err, width_, height_,
                             depth);
  }
  info->shmaddr = static_cast<char*>(shmat(info->shmid, nullptr, 0));
  if (info->shmaddr == reinterpret_cast<char*>(-1)) {
    int err = errno;
    throw plat::ExceptionFmt("shmat: %s (%d) (%dx%dx%d)", strerror(err), err, width_, height_,
                             depth);
  }
  info->readOnly = False;
  {
    // XShmAttach only queues a request. Its refusal, usual when the server runs on another host,
    // arrives during XSync, so the catcher has to span both calls.
    XErrorCatcher catcher(false);
    XShmAttach(toolkitDisplay, info);
    XSync(toolkitDisplay, False);
    if (catcher.error) throw plat::ExceptionFmt("XShmAttach failed: %s", catcher.errorText);
  }
  // Set only after the server has accepted, so that the destructor does not detach something the
  // server never attached.
  newSegment->attached = true;
  // The id goes now, but the memory stays until both sides have detached. The flag keeps the
  // destructor from removing the id a second time.
  shmctl(info->shmid, IPC_RMID, nullptr);
  newSegment->removed = true;
  image->data = info->shmaddr;
  // Disarms the guard; otherwise the returned image would lose its pixels.
  guard.image = nullptr;

  static bool logged = false;
  if (!logged) {
    vlog.debug("Using shared memory XImage");
    logged = true;
  }
  return image;
}

TXImage::XImagePtr TXImage::createPlainImage() {
  // The 0 for bytes per line lets Xlib work it out from the width and the padding, and the pixels
  // are allocated afterwards from its answer.
  XImagePtr image(XCreateImage(toolkitDisplay, visual, depth, ZPixmap, 0, nullptr, width_,
                               height_, BitmapPad(toolkitDisplay), 0));
  if (!image) throw plat::ExceptionFmt("Cannot make an image of %dx%d", width_, height_);
  size_t rows = static_cast<size_t>(height_);
  size_t perLine = image->bytes_per_line > 0 ? static_cast<size_t>(image->bytes_per_line) : 0;
  if (rows && perLine > SIZE_MAX / rows)
    throw plat::ExceptionFmt("Image of %dx%d is too large", width_, height_);
  size_t bytes = perLine * rows;
  image->data = static_cast<char*>(calloc(bytes ? bytes : 1, 1));
  if (!image->data)
    throw plat::ExceptionFmt("Not enough memory for an image of %dx%d", width_, height_);
  return image;
}

void TXImage::replaceXImage(XImagePtr image, std::unique_ptr<Segment> newSegment) {
  // The assignment below destroys the old XImage, so its link to shared pixels must be cut first.
  if (xim && segment) xim->data = nullptr;
  xim = std::move(image);
  segment = std::move(newSegment);
}

// Takes the bits per pixel from the server's list, since they can differ from the depth: depth 24
// is commonly stored in 32 bits. On a screen that is not TrueColor it also allocates the colour
// cube that translation draws from.
void TXImage::findNativeFormat() {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(toolkitDisplay, &count);
  int bpp = 0;
  for (int i = 0; i < count; i++) {
    if (formats[i].depth == depth) {
      bpp = formats[i].bits_per_pixel;
      break;
    }
  }
  if (formats) XFree(formats);
  if (bpp != 8 && bpp != 16 && bpp != 32)
    throw plat::Exception("Error: couldn't find suitable pixmap format");

  bool trueColour = visual->c_class == TrueColor;
  static bool logged = false;
  if (!logged) {
    vlog.debug("Using default colormap and visual, %sdepth %d.",
               trueColour ? "TrueColor, " : visual->c_class == PseudoColor ? "PseudoColor, " : "",
               depth);
    logged = true;
  }
  bool bigEndian = ImageByteOrder(toolkitDisplay) == MSBFirst;

  if (trueColour) {
    // A red mask of 0xff0000 gives a shift of 16 and, moved down by it, a maximum of 255.
    int rs = trailingZeros(visual->red_mask), gs = trailingZeros(visual->green_mask),
        bs = trailingZeros(visual->blue_mask);
    nativePF = rfb::PixelFormat(bpp, depth, bigEndian, true, visual->red_mask >> rs,
                                visual->green_mask >> gs, visual->blue_mask >> bs, rs, gs, bs);
    return;
  }

  int n = colorCubeSize;
  nativePF = rfb::PixelFormat(bpp, depth, bigEndian, false, 0, 0, 0, 0, 0, 0);
  outputCube.reset(new rfb::ColourCube(n, n, n));
  std::vector<XColor> colours(static_cast<size_t>(n) * n * n);
  for (int r = 0; r < n; r++) {
    for (int g = 0; g < n; g++) {
      for (int b = 0; b < n; b++) {
        // Blue runs fastest: with n = 4, the levels r = 1, g = 2, b = 3 land at (1 * 4 + 2) * 4 +
        // 3 = 27.
        XColor& c = colours[(r * n + g) * n + b];
        // Spreads the levels over the whole 16-bit range: n = 4 gives 0, 21845, 43690 and 65535.
        c.red = r * 65535 / (n - 1);
        c.green = g * 65535 / (n - 1);
        c.blue = b * 65535 / (n - 1);
        c.flags = DoRed | DoGreen | DoBlue;
      }
    }
  }
  allocColours(colours.data(), static_cast<int>(colours.size()));
  // The server chooses the cells, so the table has to record which pixel each cube entry received.
  for (size_t i = 0; i < colours.size(); i++) outputCube->table[i] = colours[i].pixel;
  outputCube->orthogonal = false;
}

void TXImage::setPF(const rfb::PixelFormat& pf) {
  if (pf.equal(format)) return;
  applyFormat(pf, true);
}

// Allocates before it changes any member, so a failure leaves the old format and pixels in use.
void TXImage::applyFormat(const rfb::PixelFormat& pf, bool clear) {
  rfb::PixelFormat logical = pf;
  if (!logical.trueColour) {
    // A colour-mapped format is stored as one index byte per pixel, whatever depth pf names.
    logical.bpp = 8;
    logical.depth = 8;
  }
  PixelMemory newSeparate;
  // Colour-mapped pixels never go direct, even on a colour-mapped screen: the client's indices are
  // not the screen's cells.
  bool direct = logical.equal(nativePF) && logical.trueColour;
  if (!direct) newSeparate = allocatePixels(width_, height_, logical.bpp);

  format = logical;
  // With the translator gone, setColourMap below does not rebuild a translation for the outgoing
  // format.
  translator.reset();
  separate = std::move(newSeparate);
  if (!format.trueColour) setColourMap(givenMap);

  if (direct) {
    data = reinterpret_cast<uint8_t*>(xim->data);
    stride = imageStride();
    // The separate buffer is new and zero already, so only the XImage's pixels need wiping.
    if (clear) memset(data, 0, imageBytes());
  } else {
    data = separate.get();
    stride = width_;
    translator.reset(new rfb::TransPixelBuffer(false));
    translator->setPF(nativePF);
    translator->setColourMap(outputCube.get());
    translator->setUnderlying(this);
    translator->initTranslation();
  }
}

void TXImage::setColourMap(rfb::ColourMap* map) {
  defaultCube.reset();
  // The caller's map is remembered apart from colourMap, so that a later change of format can
  // decide anew whether the default cube is needed. Only the pointer is kept: the caller owns the
  // map.
  givenMap = map;
  colourMap = map;
  if (!format.trueColour && !map) {
    // 6 * 6 * 6 = 216 colours fit the 256 values of an index byte.
    defaultCube.reset(new rfb::ColourCube(6, 6, 6));
    colourMap = defaultCube.get();
  }
  if (translator) translator->initTranslation();
}

void TXImage::setSize(const rfb::Point& size) { resizeKeeping(size, getRect()); }

void TXImage::resizeKeeping(const rfb::Point& size, const rfb::Rect& keep) {
  if (size.x == width_ && size.y == height_) return;
  checkSize(size.x, size.y);
  // The kept area lies in the old image, the new one and keep at once. With the origin at 0,0,
  // going from 800x600 to 1024x500 and keeping everything leaves 800x500.
  rfb::Rect kept = keep.intersect(getRect()).intersect(
    rfb::Rect(origin.x, origin.y, origin.x + size.x, origin.y + size.y));
  int oldWidth = width_, oldHeight = height_, oldStride = stride;
  const uint8_t* oldPixels = kept.is_empty() ? nullptr : getPixelsR(kept, &oldStride);

  // Everything new is made before anything changes, so that a size that
  // cannot be had leaves the image as it was.
  PixelMemory newSeparate;
  std::unique_ptr<Segment> newSegment;
  XImagePtr image;
  try {
    // createXImage reads the size from these members, so they change early and the catch block
    // restores them.
    width_ = size.x;
    height_ = size.y;
    if (translator) newSeparate = allocatePixels(width_, height_, format.bpp);
    image = createXImage(newSegment);
  } catch (...) {
    width_ = oldWidth;
    height_ = oldHeight;
    throw;
  }
  // New memory comes zeroed; what is kept goes straight across, the old
  // pixels living until the new ones replace them.
  uint8_t* newData = translator ? newSeparate.get() : reinterpret_cast<uint8_t*>(image->data);
  int newStride = translator ? width_ : strideOf(image.get(), width_);
  if (oldPixels) {
    int pixelBytes = format.bpp / 8;
    // Index of the first kept pixel, in bytes: 10 columns in and 2 rows down, with a stride of 100
    // and 4 bytes per pixel, it is (2 * 100 + 10) * 4 = 840.
    size_t at = (static_cast<size_t>(kept.tl.y - origin.y) * newStride + (kept.tl.x - origin.x)) *
                pixelBytes;
    rfb::copyRows(oldPixels, newData + at, kept.width(), kept.height(), pixelBytes, oldStride,
                  newStride);
  }
  // This frees the old XImage, which may hold oldPixels, so it must follow the copy.
  replaceXImage(std::move(image), std::move(newSegment));
  if (translator) separate = std::move(newSeparate);
  data = newData;
  stride = newStride;
  // The translator is told again because the size, the pixels and the stride behind this buffer
  // have changed.
  if (translator) translator->setUnderlying(this);
}

void TXImage::put(Window window, GC gc, const rfb::Rect& rect, rfb::Point offset) {
  // Only pixels the image has can be put. On a lost display Xlib no longer
  // empties its request buffer, and a damage of thousands of rectangles
  // would write past it.
  rfb::Rect r = rect.intersect(getRect());
  if (r.is_empty() || displayLost()) return;
  // Only the rectangle being put is translated, into the same place in the XImage, which is
  // therefore current just where it has been put.
  if (translator) {
    int outStride = imageStride();
    uint8_t* dest = reinterpret_cast<uint8_t*>(xim->data) +
                    (static_cast<size_t>(r.tl.y - origin.y) * outStride + (r.tl.x - origin.x)) *
                      (xim->bits_per_pixel / 8);
    translator->getImage(dest, r, outStride);
  }
  // The source counts from the image's corner, the target from the window's. With the origin at
  // 100,0, a rectangle at 100,50 and an offset of -100,0, the source is 0,50 and the target 0,50.
  int sx = r.tl.x - origin.x, sy = r.tl.y - origin.y;
  int dx = r.tl.x + offset.x, dy = r.tl.y + offset.y;
  if (segment)
    XShmPutImage(toolkitDisplay, window, gc, xim.get(), sx, sy, dx, dy, r.width(), r.height(),
                 False);
  else
    XPutImage(toolkitDisplay, window, gc, xim.get(), sx, sy, dx, dy, r.width(), r.height());
}
