#include "libs/rfb/JpegDecoder.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "lib1/rdr/InStream.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "lib2/rfb/TransPixelBuffer.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

  plat::LogWriter vlog("JpegDecoder");

  // The rows libjpeg writes: bytes red, green, blue.
  const rfb::PixelFormat scanlineFormat(24, 24, false, true, 255, 255, 255, 0, 8, 16);

  // The output space in which libjpeg writes pixels of pf as they lie in
  // memory (32 bits, 8-bit colour channels on byte boundaries, no alpha),
  // so that rows go straight into the framebuffer; JCS_RGB when there is
  // none and rows are translated.
  J_COLOR_SPACE directSpace(const rfb::PixelFormat& pf) {
#ifdef JCS_EXTENSIONS
    if (pf.bpp != 32 || !pf.trueColour || pf.alphaMax || pf.redMax != 255 ||
        pf.greenMax != 255 || pf.blueMax != 255)
      return JCS_RGB;
    auto byteOf = [&](int shift) { return pf.bigEndian ? 3 - shift / 8 : shift / 8; };
    if (pf.redShift % 8 || pf.greenShift % 8 || pf.blueShift % 8) return JCS_RGB;
    int r = byteOf(pf.redShift), g = byteOf(pf.greenShift), b = byteOf(pf.blueShift);
    if (r == 0 && g == 1 && b == 2) return JCS_EXT_RGBX;
    if (r == 2 && g == 1 && b == 0) return JCS_EXT_BGRX;
    if (r == 1 && g == 2 && b == 3) return JCS_EXT_XRGB;
    if (r == 3 && g == 2 && b == 1) return JCS_EXT_XBGR;
#else
    (void)pf;
#endif
    return JCS_RGB;
  }

  // Input handed to libjpeg is buffered already, so reaching it again
  // cannot fail; if it does, no state can be trusted any more.
  [[noreturn]] void unexpected(const char* where, const char* text) {
    plat::fatalError(plat::ExceptionFmt("Unexpected exception in %s: %s", where, text));
  }

}

namespace rfb {

  JpegException::JpegException(const char* text) : Exception("JPEG error: ") {
    plat::strAppend(message, sizeof(message), text);
  }

  // Feeds libjpeg from the connection's input without copying: libjpeg
  // reads the input's own buffer, and when it runs dry it suspends and is
  // called again over the same bytes plus the new ones. Positions are
  // stream positions, so they survive the input moving its buffer.
  class JpegDecompressor {
  public:
    JpegDecompressor();
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    void decode(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                const PixelFormat& pf);

  private:
    enum State { start, readHeader, startDecompress, readScanlines, finish, none };

    bool runState();
    // Throws unless the image has the rectangle's size and the colour
    // space and components expected.
    void checkHeader(int width, int height, int colourSpace, int components,
                     int expectedSpace = JCS_RGB, int expectedComponents = 3);
    bool drawScanlines();
    // Reports the rows drawn since the last report; pause: libjpeg waits.
    void rowsDrawn(bool pause);
    // The report of a pause; false, for the state to answer.
    bool suspended();
    void prepareInput();
    void handOver();
    int libjpegPos() const {
      return handedPos + static_cast<int>(src.next_input_byte - handedPtr);
    }
    // Runs a libjpeg call with error_exit able to return here.
    template <class F> auto guarded(F f) -> decltype(f());

    static JpegDecompressor* self(j_common_ptr c) {
      return static_cast<JpegDecompressor*>(c->client_data);
    }
    static void initSource(j_decompress_ptr) {}
    static boolean fillInputBuffer(j_decompress_ptr c);
    static void skipInputData(j_decompress_ptr c, long n);
    static void termSource(j_decompress_ptr c);
    static void errorExit(j_common_ptr c);
    static void outputMessage(j_common_ptr c);

    jpeg_source_mgr src;
    State state;
    ManagedPixelBuffer scanline;
    TransPixelBuffer translator;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    rdr::InStream* is;
    Rect rect;
    RenderingHandler* handler;
    J_COLOR_SPACE outSpace;  // JCS_RGB: rows are translated into place
    int pendingSkip;
    unsigned reportedRows;  // of the image, from its top
    int totalBufferedPos;
    int handedPos;             // stream position of handedPtr
    const uint8_t* handedPtr;  // the first byte last handed to libjpeg
    std::jmp_buf* jump;
    char errorText[JMSG_LENGTH_MAX];
  };

  JpegDecompressor::JpegDecompressor()
    : state(start), scanline(scanlineFormat, Point(1, 1)), translator(false), is(nullptr),
      handler(nullptr), outSpace(JCS_RGB), pendingSkip(0), reportedRows(0), totalBufferedPos(0),
      handedPos(0), handedPtr(nullptr),
      jump(nullptr) {
    PLAT_ASSERT(scanline.getPf().isNativeEndian());
    errorText[0] = '\0';
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = errorExit;
    err.output_message = outputMessage;
    cinfo.client_data = this;
    jpeg_create_decompress(&cinfo);
    src.next_input_byte = nullptr;
    src.bytes_in_buffer = 0;
    src.init_source = initSource;
    src.fill_input_buffer = fillInputBuffer;
    src.skip_input_data = skipInputData;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = termSource;
    cinfo.src = &src;
  }

  JpegDecompressor::~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }

  template <class F> auto JpegDecompressor::guarded(F f) -> decltype(f()) {
    std::jmp_buf target;
    if (setjmp(target)) {
      jump = nullptr;
      throw JpegException(errorText);
    }
    jump = &target;
    auto result = f();
    jump = nullptr;
    return result;
  }

  void JpegDecompressor::decode(const Rect& r, rdr::InStream* input, RenderingHandler* h,
                                const PixelFormat& pf) {
    is = input;
    rect = r;
    handler = h;
    if (state == start) {
      is->setCheckpoint();
      pendingSkip = 0;
      totalBufferedPos = is->pos();
      scanline.setSize(Point(std::max(r.width(), 1), 1));
      translator.setPF(pf);
      translator.setUnderlying(&scanline);
      outSpace = h->renderBuffer->getRect().encloses(r) ? directSpace(pf) : JCS_RGB;
    }
    prepareInput();
    for (;;) {
      bool done;
      try {
        done = runState();
      } catch (rdr::BlockException&) {
        done = false;
      }
      if (!done) {
        prepareInput();
        continue;
      }
      // What libjpeg has taken is done with.
      is->setPos(libjpegPos());
      is->setCheckpoint();
      if (state == none) {
        state = start;
        return;
      }
    }
  }

  void JpegDecompressor::prepareInput() {
    while (pendingSkip > 0) {
      pendingSkip -= static_cast<int>(is->skipSome(static_cast<size_t>(pendingSkip), true));
      is->setCheckpoint();
      totalBufferedPos = is->pos();
    }
    is->setPos(totalBufferedPos);
    if (is->avail() == 0) is->check(true, 1);
    totalBufferedPos += static_cast<int>(is->avail());
    is->rewind();
    if (is->avail() == 0) is->check(true, 1);
    handOver();
  }

  void JpegDecompressor::handOver() {
    handedPos = is->pos();
    handedPtr = is->getPtr();
    src.next_input_byte = handedPtr;
    src.bytes_in_buffer =
      std::min(is->avail(), static_cast<size_t>(totalBufferedPos - handedPos));
  }

  void JpegDecompressor::checkHeader(int width, int height, int colourSpace, int components,
                                     int expectedSpace, int expectedComponents) {
    if (width != rect.width() || height != rect.height() || colourSpace != expectedSpace ||
        components != expectedComponents)
      throw ProtocolError("bad jpeg header %dx%d colorspace %d components %d", width, height,
                          colourSpace, components);
  }

  bool JpegDecompressor::runState() {
    switch (state) {
    case start:
      jpeg_abort_decompress(&cinfo);
      state = readHeader;
      return true;

    case readHeader:
      if (guarded([&] { return jpeg_read_header(&cinfo, TRUE); }) == JPEG_SUSPENDED) return false;
      // Before libjpeg allocates for a size the server chose.
      checkHeader(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
                  cinfo.out_color_space, cinfo.num_components);
      cinfo.out_color_space = outSpace;
      state = startDecompress;
      return true;

    case startDecompress:
      if (!guarded([&] { return jpeg_start_decompress(&cinfo); })) return false;
      checkHeader(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                  cinfo.out_color_space, cinfo.output_components, outSpace,
                  outSpace == JCS_RGB ? 3 : 4);
      reportedRows = 0;
      state = readScanlines;
      return true;

    case readScanlines:
      if (!drawScanlines()) return false;
      state = finish;
      return true;

    case finish:
      if (!guarded([&] { return jpeg_finish_decompress(&cinfo); })) return false;
      state = none;
      return true;

    case none:
      break;
    }
    return true;
  }

  bool JpegDecompressor::drawScanlines() {
    FullFramePixelBuffer* pb = handler->renderBuffer;
    int stride;
    if (outSpace != JCS_RGB) {
      // Straight into the framebuffer, a few rows a call.
      uint8_t* first = pb->getPixelsRW(rect, &stride);
      size_t rowBytes = static_cast<size_t>(stride) * 4;
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        JDIMENSION done = cinfo.output_scanline;
        JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - done);
        for (JDIMENSION i = 0; i < n; i++) rows[i] = first + (done + i) * rowBytes;
        if (guarded([&] { return jpeg_read_scanlines(&cinfo, rows, n); }) == 0) return suspended();
        rowsDrawn(false);
      }
      return true;
    }
    int w = rect.width();
    Rect row(0, 0, w, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW line = scanline.getPixelsRW(row, &stride);
      if (guarded([&] { return jpeg_read_scanlines(&cinfo, &line, 1); }) == 0) return suspended();
      int y = rect.tl.y + static_cast<int>(cinfo.output_scanline) - 1;
      Rect drawn(rect.tl.x, y, rect.br.x, y + 1);
      if (pb->getRect().encloses(drawn)) {
        // Translated straight into place, saving a copy of every row.
        translator.getImage(pb->getPixelsRW(drawn, &stride), row, stride);
      } else {
        const uint8_t* pixels = translator.getPixelsR(row, &stride);
        pb->imageRect(drawn, pixels, stride);
      }
      rowsDrawn(false);
    }
    return true;
  }

  void JpegDecompressor::rowsDrawn(bool pause) {
    // Reported in bands of at least 16 rows, and whenever libjpeg waits for
    // input: an image that arrives slowly is shown as far as it got, not
    // only once complete, and one that arrives at once costs few reports.
    unsigned drawn = cinfo.output_scanline;
    if (drawn == reportedRows) return;
    if (!pause && drawn - reportedRows < 16 && drawn < cinfo.output_height) return;
    handler->rectDamaged(Rect(rect.tl.x, rect.tl.y + static_cast<int>(reportedRows), rect.br.x,
                              rect.tl.y + static_cast<int>(drawn)));
    reportedRows = drawn;
  }

  bool JpegDecompressor::suspended() {
    rowsDrawn(true);
    return false;
  }

  boolean JpegDecompressor::fillInputBuffer(j_decompress_ptr c) {
    JpegDecompressor* d = self(reinterpret_cast<j_common_ptr>(c));
    rdr::InStream* is = d->is;
    try {
      int consumed = d->libjpegPos();
      if (consumed != is->pos()) {
        is->setPos(consumed);
        is->setCheckpoint();
      }
      is->setPos(consumed + static_cast<int>(d->src.bytes_in_buffer));
      if (static_cast<int>(d->totalBufferedPos - is->pos()) < 0)
        plat::fatalError(plat::AssertionFail("(int)(totalBufferedPos - is->pos()) >= 0",
                                             "libs/rfb/JpegDecoder.cxx", __LINE__));
      if (is->pos() == d->totalBufferedPos) return FALSE;
      if (is->avail() == 0) is->check(true, 1);
      d->handOver();
      return TRUE;
    } catch (plat::Exception& e) {
      unexpected("fillInputBuffer", e.str());
    }
  }

  void JpegDecompressor::skipInputData(j_decompress_ptr c, long n) {
    if (n <= 0) return;
    JpegDecompressor* d = self(reinterpret_cast<j_common_ptr>(c));
    size_t k = std::min(static_cast<size_t>(n), d->src.bytes_in_buffer);
    d->src.next_input_byte += k;
    d->src.bytes_in_buffer -= k;
    vlog.debug("skipping %d bytes out of %d\n", static_cast<int>(k), static_cast<int>(n));
    d->pendingSkip = static_cast<int>(n - static_cast<long>(k));
  }

  void JpegDecompressor::termSource(j_decompress_ptr c) {
    JpegDecompressor* d = self(reinterpret_cast<j_common_ptr>(c));
    try {
      d->is->setPos(d->libjpegPos());
      d->is->setCheckpoint();
    } catch (plat::Exception& e) {
      unexpected("termSource", e.str());
    }
  }

  void JpegDecompressor::errorExit(j_common_ptr c) {
    JpegDecompressor* d = self(c);
    (*c->err->output_message)(c);
    if (!d->jump) {
      char text[256];
      plat::fatalError(plat::Exception(plat::formatTo256(text, "JPEG error: %s", d->errorText)));
    }
    std::longjmp(*d->jump, 1);
  }

  void JpegDecompressor::outputMessage(j_common_ptr c) {
    JpegDecompressor* d = self(c);
    (*c->err->format_message)(c, d->errorText);
    vlog.info("JPEG error: %s", d->errorText);
  }

  JpegDecoder::JpegDecoder(DecoderBuffer*) : decompressor(new JpegDecompressor()) {}
  JpegDecoder::~JpegDecoder() {}

  void JpegDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    decompressor->decode(r, is, handler, pf);
  }

}
