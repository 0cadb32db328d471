#ifndef LIB1_PLAT_HEX_H
#define LIB1_PLAT_HEX_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

namespace plat {

  // '0'..'9', 'a'..'f'; any other nibble is an AssertionFail (thrown).
  char hexDigit(int i);
  // Lower-case hexadecimal, high nibble first.
  String binToHex(int length, const unsigned char* bytes);
  bool addHexDigit(char c, int* accumulator);
  // Decodes hexadecimal text of either case; false (buffer empty) for an
  // odd length or any other character.
  bool hexToBin(const char* text, MBuf<unsigned char>& buffer);

}

#endif
