/*
 * Builds the client messages whose body is the same in each protocol version, leaving framing to
 * the virtual startMsg and endMsg. A body is written to the output stream between those two calls,
 * and each message here ends with a flush. The connection supplies the framebuffer size for
 * clamping and the switches that decide which pseudo-encodings are added.
 */
#include "libs/rfb/CMsgWriter.h"

#include "lib1/rdr/OutStream.h"
#include "lib2/rfb/PixelFormat.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/Decoder.h"
#include "libs/rfb/Encodings.h"

#include <algorithm>
#include <vector>

namespace rfb {

  CMsgWriter::CMsgWriter(CConnection* conn, rdr::OutStream* os)
    : MsgWriter(conn, os), cconn(conn) {}

  static void writePadding(rdr::OutStream* os, int n) {
    for (int i = 0; i < n; i++) os->writeU8(0);
  }

  void CMsgWriter::writeSetPixelFormat(const PixelFormat& pf) {
    startMsg(0);
    writePadding(os, 3);
    pf.write(os);
    endMsg(true);
  }

  void CMsgWriter::writeSetEncodings(int count, const int* encodings) {
    startMsg(2);
    writePadding(os, 1);
    os->writeU16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; i++) os->writeS32(encodings[i]);
    endMsg(true);
  }

  void CMsgWriter::setPreferredEncoding(int encoding) {
    std::vector<int> list;
    orderedEncodings(encoding, cconn->useCopyRect, list);
    writeEncodingsWithPseudo(list);
  }

  void CMsgWriter::setOnlyEncoding(int encoding) {
    std::vector<int> list(1, encoding);
    writeEncodingsWithPseudo(list);
  }

  void CMsgWriter::writeEncodingsWithPseudo(std::vector<int>& list) {
    if (cconn->useCursor) {
      // SetEncodings lists encodings in order of preference, so the cursor forms with alpha come
      // before the plain one.
      list.push_back(pseudoEncodingCursorWithAlpha);
      if (cconn->majorVersion() >= 4) list.push_back(pseudoEncodingCursorWithAlphaOld);
      list.push_back(pseudoEncodingCursor);
    }
    if (cconn->useDesktopSize) list.push_back(pseudoEncodingDesktopSize);
    writeSetEncodings(static_cast<int>(list.size()), list.data());
  }

  void CMsgWriter::keyEvent(uint32_t keysym, bool down) {
    startMsg(4);
    os->writeU8(down ? 1 : 0);
    writePadding(os, 2);
    os->writeU32(keysym);
    endMsg(true);
  }

  void CMsgWriter::pointerEvent(const Point& pos, int buttonMask, bool relative) {
    if (relative) {
      rdr::OutStream* ext = beginExtensionMsg("RelPtr");
      // Not clamped: the values are signed movements, so negative ones are valid.
      ext->writeU8(static_cast<uint8_t>(buttonMask));
      ext->writeS16(static_cast<int16_t>(pos.x));
      ext->writeS16(static_cast<int16_t>(pos.y));
      endMsg(true);
      return;
    }
    // With a width of 800, 900 becomes 799 and -5 becomes 0; with a width of 0 the inner result is
    // -1 and the outer max still gives 0.
    int x = std::max(std::min(pos.x, cconn->width() - 1), 0);
    int y = std::max(std::min(pos.y, cconn->height() - 1), 0);
    startMsg(5);
    os->writeU8(static_cast<uint8_t>(buttonMask));
    os->writeU16(static_cast<uint16_t>(x));
    os->writeU16(static_cast<uint16_t>(y));
    endMsg(true);
  }

  void CMsgWriter::clientCutText(int length, const char* text) {
    if (cconn->noClientCutText || length < 0) return;
    // The call receives the address of length and may change it, so the length field and the byte
    // count must be taken afterwards.
    const char* bytes = cconn->cutTextToWire(&length, text);
    startMsg(6);
    writePadding(os, 3);
    os->writeU32(static_cast<uint32_t>(length));
    os->writeBytes(bytes, static_cast<size_t>(length));
    endMsg(true);
  }

}
