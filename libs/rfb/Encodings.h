#ifndef LIBS_RFB_ENCODINGS_H
#define LIBS_RFB_ENCODINGS_H

namespace rfb {

  // Rectangle encodings and pseudo-encodings (signed 32-bit on the wire).
  const int encodingRaw = 0;
  const int encodingCopyRect = 1;
  const int encodingRRE = 2;
  const int encodingHextile = 5;
  const int encodingZlib = 6;
  const int encodingTRLE = 15;
  const int encodingZRLE = 16;
  const int encodingJPEG = 21;
  const int encodingJRLE = 22;
  const int pseudoEncodingCursor = -239;
  const int pseudoEncodingCursorWithAlpha = -314;
  const int pseudoEncodingCursorWithAlphaOld = -311;
  const int pseudoEncodingDesktopSize = -223;

  // The number of the encoding named (case ignored); -1 for none.
  int encodingNum(const char* name);
  // The name of an encoding, or "[unknown encoding %d]" in one shared
  // buffer that the next such call overwrites.
  const char* encodingName(int num);
  // Equal encodings, or Hextile with TRLE, or ZRLE with JRLE.
  bool sameEncodingFamily(int a, int b);
  bool isLosslessEncoding(int num);

}

#endif
