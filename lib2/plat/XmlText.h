#ifndef LIB2_PLAT_XMLTEXT_H
#define LIB2_PLAT_XMLTEXT_H

// Text services of the XML library: process-wide options, character
// lengths per encoding, error texts, escaping, entity decoding and number
// conversion. The library is self-contained: it throws nothing and reports
// failures as codes.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

namespace xml {

  extern const char* const version;

  struct FreeDeleter {
    void operator()(void* p) const { free(p); }
  };
  // A malloc'ed text; the tree owns its texts in this form, and the taking
  // forms of the editing operations accept it.
  using Text = std::unique_ptr<char, FreeDeleter>;

  // malloc'ed copy (null stays null); the length form stops at a NUL.
  Text copyText(const char* text);
  Text copyText(const char* text, size_t length);

  enum Encoding {
    EncodingNone = 0, EncodingUtf8 = 1, EncodingSingleByte = 2,
    EncodingShiftJis = 3, EncodingGb2312 = 4, EncodingBig5 = 5, EncodingGbk = 6
  };

  enum Code {
    CodeNone = 0,
    CodeUnmatchedEndTagWarning = 1,
    CodeNoXmlTag = 2,
    CodeNoXmlData = 3,
    CodeMissingStartTagName = 4,
    CodeMissingEndTagName = 5,
    CodeUnmatchedEndTag = 6,
    CodeUnmatchedClearTagEnd = 7,
    CodeUnexpectedToken = 8,
    CodeNoElements = 9,
    CodeFileNotFound = 10,
    CodeFirstTagNotFound = 11,
    CodeUnknownEntity = 12,
    CodeCharAbove255 = 13,
    CodeCharConversion = 14,
    CodeCannotOpenForWriting = 15,
    CodeCannotWrite = 16,
    CodeBase64Length = 17,
    CodeBase64IllegalChar = 18,
    CodeBase64Truncated = 19,
    CodeBase64OutputTooSmall = 20,
    CodeNestedTooDeeply = 21
  };

  const char* errorText(int code);

  struct Options {
    int encoding;
    bool guessing;
    bool trimming;
    bool merging;
  };
  // Stores the three flags; returns 1 and keeps the encoding when it is not
  // one of 1 to 6, else 0.
  int setOptions(int encoding, bool guessing, bool trimming, bool merging);
  const Options& options();

  // Bytes of the character starting at p in the current encoding.
  int charLength(const char* p);
  // The character after the one at p; a sequence cut by a NUL stops at it.
  const char* nextChar(const char* p);

  int guessEncoding(const unsigned char* bytes, size_t length, bool checkDeclaration);

  // Escaping of the five XML special characters; escapeInto writes
  // escapedLength(text) bytes and a NUL.
  size_t escapedLength(const char* text);
  void escapeInto(const char* text, char* out);

  class EscapeBuffer {
  public:
    // Valid until the next call; null gives "".
    const char* escape(const char* text);
  private:
    std::vector<char> buffer;
  };

  // Decoded copy of the first length bytes of text, or null with code set
  // to CodeUnknownEntity or CodeCharAbove255.
  Text decodeEntities(const char* text, size_t length, int* code);

  char toChar(const char* text, char defaultValue);
  int toInt(const char* text, int defaultValue);
  long toLong(const char* text, long defaultValue);
  double toDouble(const char* text, double defaultValue);
  const char* textOr(const char* text, const char* defaultValue);
  char firstCharOr(const char* text, char defaultValue);

  bool isSpace(char c);

}

#endif
