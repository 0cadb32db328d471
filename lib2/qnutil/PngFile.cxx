/*
 * Decodes an in-memory PNG through libpng in two stages: construction reads the header and fixes
 * size and pixel format, then load reads the rows and frees the decoder. libpng pulls its input
 * through readData and reports errors through fail, which keeps the text in error and jumps back
 * to the setjmp of readHeader or readRows. Those return false, and their callers turn that into a
 * PngException.
 */
#include "lib2/qnutil/PngFile.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/PixelOp.h"

#include <png.h>

#include <cstdarg>
#include <cstring>

namespace qnutil {

  PngException::PngException(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
  }

  PngFile::PngFile(int size_, const void* data_, bool premultiply_, const char* name_)
    : size(size_ > 0 ? size_ : 0), data(static_cast<const uint8_t*>(data_)), offset(0), width(0), height(0),
      pp(nullptr), ip(nullptr), name(name_ ? name_ : "<unknown>"), premultiply(premultiply_) {
    error[0] = '\0';
    pp = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, fail, nullptr);
    PLAT_ASSERT(pp);
    ip = png_create_info_struct(pp);
    if (!ip) {
      // The destructor does not run when a constructor throws, so each failure path from here on
      // frees the libpng structs itself.
      png_destroy_read_struct(&pp, nullptr, nullptr);
      PLAT_ASSERT(ip);
    }
    png_set_read_fn(pp, this, readData);
    if (!readHeader()) {
      PngException e("%s: %s", error, name.get());
      png_destroy_read_struct(&pp, &ip, nullptr);
      throw e;
    }
    // This is the type after the transforms of readHeader: a palette image reports RGB, or
    // RGB_ALPHA if it has transparency.
    int colourType = png_get_color_type(pp, ip);
    if (colourType == PNG_COLOR_TYPE_RGB) {
      pf = rfb::PixelFormat::rgb888();
    } else if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
      pf = rfb::PixelFormat::argb8888Image();
    } else {
      png_destroy_read_struct(&pp, &ip, nullptr);
      throw PngException("PNG color type %d not supported: %s", colourType, name.get());
    }
    pf.toNativeEndian();
  }

  PngFile::~PngFile() {
    if (pp) png_destroy_read_struct(&pp, ip ? &ip : nullptr, nullptr);
  }

  bool PngFile::readHeader() {
    if (setjmp(png_jmpbuf(pp))) return false;
    png_read_info(pp, ip);
    png_set_bgr(pp);
    png_set_expand(pp);
    png_set_strip_16(pp);
    png_set_gray_to_rgb(pp);
    // Pixels without alpha get a fourth byte, so both accepted colour types take 32 bits.
    png_set_filler(pp, 0, PNG_FILLER_AFTER);
    png_read_update_info(pp, ip);
    width = static_cast<int>(png_get_image_width(pp, ip));
    height = static_cast<int>(png_get_image_height(pp, ip));
    return true;
  }

  bool PngFile::readRows(uint8_t* first, size_t rowBytes) {
    // The jump target set in readHeader ended with that call, so reading rows needs its own.
    if (setjmp(png_jmpbuf(pp))) return false;
    for (int y = 0; y < height; y++) png_read_row(pp, first + y * rowBytes, nullptr);
    return true;
  }

  void PngFile::load(rfb::FullFramePixelBuffer* pb, const rfb::Point& pos) {
    PLAT_ASSERT(pb->getPf().equal(pf));
    rfb::Rect r(pos, pos + rfb::Point(width, height));
    // Rows go straight into pb, so all of them must lie inside it.
    if (!pb->getRect().encloses(r))
      throw PngException("Image does not fit its buffer: %s", name.get());
    int stride;
    uint8_t* pixels = pb->getPixelsRW(r, &stride);
    // The stride counts pixels: 100 at 32 bits makes rows 400 bytes apart. A null pp means an
    // earlier load has finished.
    if (!pp || !readRows(pixels, static_cast<size_t>(stride) * (pf.bpp / 8))) {
      if (!pp) strcpy(error, "Bad PNG data");
      throw PngException("%s: %s", error, name.get());
    }
    // libpng reads on into the next image otherwise; one load per file.
    png_destroy_read_struct(&pp, &ip, nullptr);
    if (premultiply && pf.alphaMax != 0) pb->applyPixelOpInPlace(r, rfb::pixelOpPremultiply);
  }

  void PngFile::fail(png_struct_def* pp, const char* text) {
    PngFile* self = static_cast<PngFile*>(png_get_error_ptr(pp));
    self->error[0] = '\0';
    strncat(self->error, text ? text : "", sizeof(self->error) - 1);
    png_longjmp(pp, 1);
  }

  void PngFile::readData(png_struct_def* pp, unsigned char* out, size_t length) {
    PngFile* self = static_cast<PngFile*>(png_get_io_ptr(pp));
    // The offset never passes size, so the difference cannot be negative; png_error does not
    // return, which keeps the copy inside the data.
    if (length > static_cast<size_t>(self->size - self->offset)) png_error(pp, "Bad PNG data");
    memcpy(out, self->data + self->offset, length);
    self->offset += static_cast<int>(length);
  }

}
