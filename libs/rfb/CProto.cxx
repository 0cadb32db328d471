/*
 * Reads the server's messages as a chain of small steps, each of which consumes one part and names
 * the next through gotoState. A null step marks the end of a unit. The message type, current
 * rectangle, encoding and cursor in progress are members because they must survive between steps
 * while more data arrives. Results go to the connection, and pixels go through a rendering handler
 * into its buffer.
 */
#include "libs/rfb/CProto.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/rdr/FramedInStream.h"
#include "lib1/rdr/InStream.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/CursorWithAlpha.h"
#include "lib2/rfb/CursorWithMask.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/CConnCallback.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>
#include <cstring>

namespace rfb {

  // The default allows 8192x8192, which is exactly 67108864 pixels, while 8193x8192 is refused.
  static plat::IntParameter maxDesktopArea("_MaxDesktopArea", "", 67108864);

  // Cursors beyond this side are refused whatever the framebuffer's size.
  static const int maxCursorSide = 1024;

  CProto::CProto(CConnection* conn, rdr::InStream* is)
    : Proto(conn, is), securityFlags(0), cconn(conn), encoding(-1), alphaCursorEncoding(0) {}

  CProto::~CProto() {}

  void CProto::useFramedMessages(rdr::InStreamV4* framed, Step readType) {
    framedIn = framed;
    readFramedType = readType;
    step_ = step(&CProto::awaitFramedMsg);
  }

  // Returns true only when the chain is back at awaitFramedMsg, that is after a whole message. A
  // false from any step leaves step_ in place, so the next call resumes there.
  bool CProto::runFramedMessages() {
    for (;;) {
      if (inputHeld()) return false;
      // A reader that ended its unit with a null step gets the message closed here.
      if (!step_) step_ = step(&CProto::endFramedMsg);
      if (!(this->*step_)()) return false;
      // The checkpoint moves only after a step that completed, not after one that returned false.
      if (is) is->setCheckpoint();
      if (step_ == step(&CProto::awaitFramedMsg)) return true;
    }
  }

  bool CProto::awaitFramedMsg() {
    if (!framedIn->startMsg(false)) return false;
    step_ = readFramedType;
    return true;
  }

  bool CProto::endFramedMsg() {
    msgType = -1;
    // Unread bytes are skipped before the message is ended, so a longer message than expected does
    // not disturb the next one.
    framedIn->skipMsg();
    framedIn->endMsg();
    step_ = step(&CProto::awaitFramedMsg);
    return true;
  }

  void CProto::cipherReady() {
    PLAT_ASSERT(!"cipherReady outside the RFB 5 cipher stage");
  }

  void CProto::authDone() {
    PLAT_ASSERT(!"authDone outside the RFB 5 authentication stage");
  }

  void CProto::checkDesktopSize(int width, int height) {
    if (width < 1 || width > 32767 || height < 1 || height > 32767 ||
        static_cast<int64_t>(width) * height > static_cast<int64_t>(maxDesktopArea))
      throw ProtocolError("bad desktop size %dx%d", width, height);
  }

  // Only selects the reader, which runs as the next step; the body is still unread when this
  // returns.
  bool CProto::dispatchCommonMsg(int type) {
    switch (type) {
    case 1: gotoState(step(&CProto::readColourMap)); return true;
    case 2: gotoState(step(&CProto::readBell)); return true;
    case 3: gotoState(step(&CProto::readServerCutText)); return true;
    default: return false;
    }
  }

  bool CProto::readBell() {
    cconn->bell();
    gotoState(nullptr);
    return true;
  }

  bool CProto::readColourMap() {
    is->skip(1);
    int first = is->readU16();
    int count = is->readU16();
    // First 0 with count 256 is the largest range accepted; first 256 is refused even with count
    // 0.
    if (first > 255 || first + count > 256)
      throw ProtocolError("SetColourMapEntries %d,%d out of range [0,255]", first, count);
    CConnCallback* cb = cconn->ccallback();
    ColourMapRW* cm = cb ? cb->getColourMap(cconn) : nullptr;
    const PixelFormat& pf = cconn->pixelFormat();
    // The entries are stored only for a colour-mapped format whose depth can index them: depth 6
    // allows entries up to 63.
    if (cm && !pf.trueColour && first + count <= (1 << pf.depth)) {
      for (int i = 0; i < count; i++) {
        int v[3];
        for (int& c : v) {
          int raw = is->readU16();
          // Scales 16 bits to 8 with rounding: 65535 gives (65535 - 255 + 127) >> 8 = 255, and 0
          // gives 0.
          c = (raw - (raw >> 8) + 127) >> 8;
        }
        cm->set(first + i, Rgb(v[0], v[1], v[2]));
      }
      cconn->setColourMapEntries(first, count);
    } else {
      // Each entry is three 16-bit values, and these must be consumed for the stream to stay in
      // step.
      is->skip(static_cast<size_t>(count) * 6);
    }
    gotoState(nullptr);
    return true;
  }

  bool CProto::readRectHeader() {
    int x = is->readU16();
    int y = is->readU16();
    int w = is->readU16();
    int h = is->readU16();
    rect.setXYWH(x, y, w, h);
    if (cconn->majorVersion() == 3) {
      encoding = is->readS32();
    } else {
      // The low 15 bits of the message type, signed.
      int low = msgType & 0x7fff;
      // For example, type 0xffff leaves 0x7fff, where bit 0x4000 is set, so the encoding is 32767
      // - 32768 = -1.
      encoding = low & 0x4000 ? low - 0x8000 : low;
    }
    gotoState(step(&CProto::readRect));
    return true;
  }

  bool CProto::readRect() {
    int w = rect.width(), h = rect.height();
    if (encoding == pseudoEncodingCursor || encoding == pseudoEncodingCursorWithAlpha ||
        encoding == pseudoEncodingCursorWithAlphaOld) {
      if (w > std::min(cconn->width(), maxCursorSide) ||
          h > std::min(cconn->height(), maxCursorSide))
        throw ProtocolError("bad cursor size");
      if (encoding != pseudoEncodingCursor) {
        gotoState(step(&CProto::readAlphaCursorHeader));
        return true;
      }
      CConnCallback* cb = cconn->ccallback();
      cursor = std::make_shared<CursorWithMask>();
      cursor->image.setPF(cconn->pixelFormat());
      cursor->image.setColourMap(cb ? cb->getColourMap(cconn) : nullptr,
                                 false);
      // The rectangle's position is the hot spot, which becomes the origin: a 16x16 cursor with
      // hot spot 3,5 covers -3,-5 to 13,11.
      cursor->setSize(Rect(-rect.tl.x, -rect.tl.y, w - rect.tl.x, h - rect.tl.y));
      size_t bytes = static_cast<size_t>(w) * h * cconn->pixelFormat().bytesPerPixel();
      uint8_t* pixels = nullptr;
      if (bytes) {
        int stride;
        pixels = cursor->image.getPixelsRW(cursor->image.getRect(), &stride);
        // The pixels arrive as one packed block, so a row in the image must be exactly w pixels
        // long.
        if (stride != w) throw plat::AssertionFail("stride == w", __FILE__, __LINE__);
      }
      byteReader.init(is, static_cast<int>(bytes), pixels);
      gotoState(step(&CProto::readCursorPixels));
      return true;
    }

    // Handled before the bounds check below, because the rectangle gives the new size, which may
    // exceed the current one.
    if (encoding == pseudoEncodingDesktopSize) {
      checkDesktopSize(w, h);
      cconn->setDesktopSize(Point(w, h));
      gotoState(nullptr);
      return true;
    }

    if (rect.tl.x < 0 || rect.tl.y < 0 || rect.br.x > cconn->width() ||
        rect.br.y > cconn->height())
      throw ProtocolError("bad rectangle: %dx%d at %d,%d exceeds %dx%d", w, h, rect.tl.x,
                          rect.tl.y, cconn->width(), cconn->height());
    // An empty rectangle is only logged; its body is still processed by the next step.
    if (rect.is_empty())
      plat::logWarning(plat::AssertionFail("!rect.is_empty()", __FILE__, __LINE__));
    cconn->beginRect(rect, encoding);
    gotoState(encoding == encodingCopyRect ? step(&CProto::readCopyRect)
                                           : step(&CProto::readRectBody));
    return true;
  }

  bool CProto::readCopyRect() {
    int sx = is->readU16();
    int sy = is->readU16();
    Rect src(sx, sy, sx + rect.width(), sy + rect.height());
    if (src.br.x > cconn->width() || src.br.y > cconn->height())
      throw ProtocolError("bad CopyRect: %dx%d at %d,%d exceeds %dx%d", rect.width(),
                          rect.height(), sx, sy, cconn->width(), cconn->height());
    // The handler must cover source and destination: copying 10x10 from 20,20 to 50,50 asks for
    // 20,20 to 60,60, with an offset of 30,30.
    Rect both = src;
    if (!rect.is_empty())
      both = Rect(std::min(rect.tl.x, src.tl.x), std::min(rect.tl.y, src.tl.y),
                  std::max(rect.br.x, src.br.x), std::max(rect.br.y, src.br.y));
    RenderingHandler* rh = cconn->getRenderingHandler(both);
    Point offset = rect.tl - src.tl;
    if (rh->renderBuffer) rh->renderBuffer->copyRect(rect, offset);
    rh->rectDamaged(rect);
    cconn->copyRect(rect, offset);
    cconn->endRect(rect, encodingCopyRect);
    gotoState(nullptr);
    return true;
  }

  bool CProto::readRectBody() {
    RenderingHandler* rh = cconn->getRenderingHandler(rect);
    decoder(encoding)->readRect(rect, is, rh, cconn->pixelFormat());
    cconn->endRect(rect, encoding);
    gotoState(nullptr);
    return true;
  }

  // Keeps one decoder per encoding for the life of this object, so anything a decoder carries from
  // one rectangle to the next is retained. An unknown encoding throws before anything is stored.
  Decoder* CProto::decoder(int enc) {
    auto it = decoders.find(enc);
    if (it != decoders.end()) return it->second.get();
    std::unique_ptr<Decoder> made = createDecoder(enc, &decoderBuffer);
    if (!made) throw ProtocolError("unknown rect encoding %d", enc);
    Decoder* d = made.get();
    decoders[enc] = std::move(made);
    return d;
  }

  bool CProto::readCursorPixels() {
    size_t bytes = static_cast<size_t>(rect.width()) * rect.height() *
                   cconn->pixelFormat().bytesPerPixel();
    const uint8_t* data = byteReader.read(is);
    if (bytes) {
      int stride;
      uint8_t* pixels = cursor->image.getPixelsRW(cursor->image.getRect(), &stride);
      // Copies only when the reader returned memory other than the destination given to init.
      if (data != pixels) memcpy(pixels, data, bytes);
    }
    byteReader.reset();
    // One bit per pixel with rows padded to whole bytes: a width of 17 takes 3 bytes, so 10 rows
    // take 30.
    size_t maskBytes = static_cast<size_t>((rect.width() + 7) / 8) * rect.height();
    maskReader.init(is, static_cast<int>(maskBytes), maskBytes ? cursor->getMask() : nullptr);
    gotoState(step(&CProto::readCursorMask));
    return true;
  }

  bool CProto::readCursorMask() {
    size_t maskBytes = static_cast<size_t>((rect.width() + 7) / 8) * rect.height();
    const uint8_t* data = maskReader.read(is);
    if (maskBytes && data != cursor->getMask()) memcpy(cursor->getMask(), data, maskBytes);
    maskReader.reset();
    handOverCursor(std::move(cursor));
    return true;
  }

  bool CProto::readAlphaCursorHeader() {
    alphaCursorEncoding = is->readS32();
    alphaCursor = std::make_shared<CursorWithAlpha>(
      PixelFormat::rgba8888BigEndian(),
      Rect(-rect.tl.x, -rect.tl.y, rect.width() - rect.tl.x, rect.height() - rect.tl.y));
    gotoState(step(&CProto::readAlphaCursorPixels));
    return true;
  }

  bool CProto::readAlphaCursorPixels() {
    Decoder* d = decoder(alphaCursorEncoding);
    // The ordinary decoders are reused by pointing a temporary handler at the cursor's image
    // instead of the framebuffer, with the image's own pixel format.
    RenderingHandler target(&alphaCursor->image);
    d->readRect(alphaCursor->image.getRect(), is, &target, alphaCursor->image.getPf());
    handOverCursor(std::move(alphaCursor));
    return true;
  }

  // Trims the cursor in progress and hands it over, or none when nothing
  // of it is visible; ends the unit.
  void CProto::handOverCursor(std::shared_ptr<Cursor> shared) {
    shared->trim();
    if (shared->image.width() == 0 || shared->image.height() == 0) shared.reset();
    // Cleared before setCursor, so the unit is already finished when the connection receives the
    // cursor.
    gotoState(nullptr);
    cconn->setCursor(shared);
  }

  bool CProto::readServerInit() {
    int w = is->readU16();
    int h = is->readU16();
    checkDesktopSize(w, h);
    PixelFormat pf;
    pf.read(is);
    plat::String name = cconn->majorVersion() == 3 ? cconn->readLongString(is, 256)
                                                   : cconn->readString(is);
    // Nothing is stored until the whole message has been read and the size checked, so a failed
    // read leaves the connection unchanged.
    cconn->setDesktopSize(Point(w, h));
    cconn->setPixelFormat(pf);
    cconn->setDesktopName(name);
    // Must precede initDone, or it would overwrite any step set during that call.
    gotoState(nullptr);
    cconn->initDone();
    return true;
  }

}
