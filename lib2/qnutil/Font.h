#ifndef LIB2_QNUTIL_FONT_H
#define LIB2_QNUTIL_FONT_H

#include "lib1/plat/LinkedPtr.h"
#include "lib1/plat/String.h"
#include "lib2/rfb/FullFramePixelBuffer.h"

#include <vector>

namespace qnutil {

  // Draws and measures UTF-8 text in a 1-bit bitmap font. In every text
  // operation a null end means up to the NUL; otherwise end is the first
  // byte not used, and a NUL before it also stops. Malformed sequences and
  // characters without a glyph draw the missing-glyph mark.
  class Font {
  public:
    // The font of that name from the process-wide cache, loaded on first
    // use. Throws plat::Exception "Failed to read font <name>: <reason>".
    static plat::LinkedPtr<Font> get(const char* name);

    // The pen is the left end of the top of the line.
    virtual void drawChar(rfb::FullFramePixelBuffer* pb, unsigned codePoint,
                          const rfb::Point* pen, unsigned pixel) = 0;
    // The caller's pen does not move.
    virtual void drawText(rfb::FullFramePixelBuffer* pb, const char* text,
                          const rfb::Point* pen, unsigned pixel, const char* end = nullptr);
    // Aligns the text in r: 0 left or top, 1 centred, 2 right or bottom.
    // Text wider than r is cut, with "..." after it when ellipsis is set;
    // when not even one character fits beside "..." nothing is drawn.
    virtual void drawTextInRect(rfb::FullFramePixelBuffer* pb, const char* text,
                                const rfb::Rect* r, unsigned pixel, int xAlign, int yAlign,
                                bool ellipsis, const char* end = nullptr);
    // The pen movement of the character.
    virtual int charWidth(unsigned codePoint) = 0;
    virtual int textWidth(const char* text, const char* end = nullptr);
    // The start of the first character that does not fit in width, or the
    // end of the text when all of it fits.
    virtual const char* fitText(const char* text, int width, const char* end = nullptr);
    virtual int reservedQuery() { return 0; }
    // The text position nearest to the horizontal offset x.
    virtual const char* positionAt(int x, const char* text, const char* end = nullptr);
    virtual ~Font() {}

    // Breaks text at '\n' and, where a line grows wider than width (above
    // 0), at its last blank; a word wider than width stays whole. Appends
    // the lines and returns the widest one's width.
    int wrapText(const char* text, int width, std::vector<plat::String>& lines);

    // Line height in pixels: the distance between lines.
    int height = 0;
  };

  // Reads the code point at p and moves p past it; false at the end of the
  // text. A malformed sequence is 0xFFFFFFFF.
  bool nextCodePoint(const char*& p, const char* end, unsigned& codePoint);
  // Tab and space.
  inline bool isBlank(unsigned codePoint) { return codePoint == 9 || codePoint == 32; }

}

#endif
