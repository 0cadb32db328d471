/*
 * Translates between encoding numbers and names through one table, and sorts encodings into
 * families and into lossless or not. Both lookups scan the same rows, so a number without a row
 * has no name in either direction.
 */
#include "libs/rfb/Encodings.h"

#include "libs/rfb/IdTable.h"

#include <strings.h>

namespace {

  struct EncodingRow {
    int id;
    const char* name;
  };

  const EncodingRow encodings[] = {
    {rfb::encodingRaw, "Raw"},
    {rfb::encodingCopyRect, "CopyRect"},
    {rfb::encodingRRE, "RRE"},
    {rfb::encodingHextile, "Hextile"},
    {rfb::encodingZlib, "Zlib"},
    {rfb::encodingTRLE, "TRLE"},
    {rfb::encodingZRLE, "ZRLE"},
    {rfb::encodingJPEG, "JPEG"},
    {rfb::encodingJRLE, "JRLE"},
    {rfb::pseudoEncodingCursor, "Cursor"},
    {rfb::pseudoEncodingCursorWithAlpha, "CursorWithAlpha"},
    {rfb::pseudoEncodingCursorWithAlphaOld, "CursorWithAlphaOld"},
    {rfb::pseudoEncodingDesktopSize, "DesktopSize"},
  };

  rfb::UnknownIdText unknownEncoding("[unknown encoding %d]");

  bool isPair(int a, int b, int x, int y) { return (a == x && b == y) || (a == y && b == x); }

}

namespace rfb {

  int encodingNum(const char* name) {
    if (!name) return -1;
    for (const EncodingRow& r : encodings)
      if (strcasecmp(r.name, name) == 0) return r.id;
    // Pseudo-encodings are negative too, so callers must compare with -1 itself, not test the
    // sign.
    return -1;
  }

  const char* encodingName(int num) {
    const EncodingRow* r = findId(encodings, num);
    return r ? r->name : unknownEncoding(num);
  }

  // Symmetric in its arguments, and true for equal numbers even when they are not in the table.
  bool sameEncodingFamily(int a, int b) {
    return a == b || isPair(a, b, encodingHextile, encodingTRLE) ||
           isPair(a, b, encodingZRLE, encodingJRLE);
  }

  // CopyRect, JRLE, pseudo-encodings and unknown numbers all give false, as JPEG does.
  bool isLosslessEncoding(int num) {
    switch (num) {
    case encodingRaw: case encodingRRE: case encodingHextile:
    case encodingZlib: case encodingTRLE: case encodingZRLE:
      return true;
    default:
      return false;
    }
  }

}
