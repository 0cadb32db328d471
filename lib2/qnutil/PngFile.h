#ifndef LIB2_QNUTIL_PNGFILE_H
#define LIB2_QNUTIL_PNGFILE_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"
#include "lib2/rfb/ImageLoader.h"

struct png_struct_def;
struct png_info_def;

namespace qnutil {

  // A PNG that cannot be decoded; type name empty.
  class PngException : public plat::Exception {
  public:
    explicit PngException(const char* format, ...) PLAT_PRINTF(2, 3);
  };

  // Decodes a PNG held in memory into 32-bit true colour: little-endian
  // pixels with blue in the low byte, then green, red and alpha (or a 0
  // filler without alpha), in native byte order.
  class PngFile : public rfb::ImageLoader {
  public:
    // Reads the header; throws PngException when data is not a usable PNG.
    // The bytes are not copied and must outlive the loader. A null name is
    // "<unknown>" in messages.
    PngFile(int size, const void* data, bool premultiply, const char* name = nullptr);
    ~PngFile() override;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

    rfb::Point getSize() override { return rfb::Point(width, height); }
    rfb::PixelFormat getPF() override { return pf; }
    // Decodes every row into pb at pos, once per loader; with premultiply
    // the colour channels are then multiplied by alpha. Throws
    // PngException on bad data.
    void load(rfb::FullFramePixelBuffer* pb, const rfb::Point& pos) override;

  private:
    static void fail(png_struct_def* pp, const char* text);
    static void readData(png_struct_def* pp, unsigned char* out, size_t length);
    // libpng errors long-jump back into these two, so nothing with a
    // destructor may live in them; false after an error.
    bool readHeader();
    bool readRows(uint8_t* first, size_t rowBytes);

    int size;
    const uint8_t* data;  // not owned
    int offset;
    rfb::PixelFormat pf;
    int width, height;
    png_struct_def* pp;
    png_info_def* ip;
    char error[256];
    plat::String name;
    bool premultiply;
  };

}

#endif
