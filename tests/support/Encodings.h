#ifndef TESTS_SUPPORT_ENCODINGS_H
#define TESTS_SUPPORT_ENCODINGS_H

namespace zortest {

// Rectangle encoding and pseudo-encoding numbers as they travel on the wire.
namespace encoding {
constexpr int Raw = 0;
constexpr int CopyRect = 1;
constexpr int RRE = 2;
constexpr int Hextile = 5;
constexpr int Zlib = 6;
constexpr int TRLE = 15;
constexpr int ZRLE = 16;
constexpr int JPEG = 21;
constexpr int JRLE = 22;
constexpr int Cursor = -239;
constexpr int CursorWithAlpha = -314;
constexpr int CursorWithAlphaOld = -311;
constexpr int DesktopSize = -223;
} // namespace encoding

} // namespace zortest

#endif
