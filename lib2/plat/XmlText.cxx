/*
 * Copies, escapes and decodes text for the XML library, converts it to numbers, and guesses the
 * encoding of a byte sample. One unlocked options record serves the whole process: charLength
 * reads its encoding, and nextChar, both escape functions and decodeEntities step by that length,
 * so changing the encoding changes how the same bytes are split. guessEncoding only returns its
 * verdict; it takes effect once passed to setOptions. Escaping measures first and writes second,
 * so the encoding must stay the same between the two passes.
 */
#include "lib2/plat/XmlText.h"

#include <climits>
#include <cstring>
#include <strings.h>

namespace xml {

  const char* const version = "v2.43";

  namespace {

    Options currentOptions = { EncodingUtf8, true, true, true };

    // Indexed by the Code values, so entries must keep the order of that enum: entry 12 is the
    // text of CodeUnknownEntity. A new code needs its text at the same place here.
    const char* const errorTexts[] = {
      "No error",
      "Warning: Unmatched end tag",
      "Warning: No XML tag found",
      "Error: No XML data",
      "Error: Missing start tag name",
      "Error: Missing end tag name",
      "Error: Unmatched end tag",
      "Error: Unmatched clear tag end",
      "Error: Unexpected token found",
      "Error: No elements found",
      "Error: File not found",
      "Error: First Tag not found",
      "Error: Unknown character entity",
      "Error: Character code above 255 is forbidden in MultiByte char mode.",
      "Error: unable to convert between WideChar and MultiByte chars",
      "Error: unable to open file for writing",
      "Error: cannot write into file",
      "Warning: Base64-string length is not a multiple of 4",
      "Error: Base64-string contains an illegal character",
      "Warning: Base64-string is truncated",
      "Error: Base64 decode output buffer is too small",
      "Error: Elements nested too deeply",
    };

    // Null means that the character is written as it is. Both escape functions ask here, which
    // keeps the measured and the written length equal.
    const char* entityFor(char c) {
      switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      case '"': return "&quot;";
      case '\'': return "&apos;";
      default: return nullptr;
      }
    }

    // The length counts the '&' and the ';', so a match covers the whole reference: "&ampx" does
    // not match "&amp;".
    struct NamedEntity { const char* text; size_t length; char value; };
    const NamedEntity namedEntities[] = {
      { "&amp;", 5, '&' }, { "&lt;", 4, '<' }, { "&gt;", 4, '>' },
      { "&quot;", 6, '"' }, { "&apos;", 6, '\'' },
    };

    int hexValue(char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    }

    // The byte check of guessEncoding: continuation bytes follow every lead
    // byte. A sequence cut by the end of the sample counts as whole.
    bool looksLikeUtf8(const unsigned char* b, size_t length) {
      size_t i = 0;
      while (i < length) {
        unsigned char c = b[i];
        size_t n;
        // The top bits of the lead byte give the sequence length: 0xC3 is 110xxxxx, so two bytes.
        // A continuation byte in lead position, such as 0x80, fits no pattern and fails the check.
        if (c < 0x80) n = 1;
        else if ((c & 0xE0) == 0xC0) n = 2;
        else if ((c & 0xF0) == 0xE0) n = 3;
        else if ((c & 0xF8) == 0xF0) n = 4;
        else return false;
        for (size_t k = 1; k < n && i + k < length; k++)
          if ((b[i + k] & 0xC0) != 0x80) return false;
        i += n;
      }
      return true;
    }

    bool nameIs(const char* name, size_t length, const char* candidate) {
      return strlen(candidate) == length && strncasecmp(name, candidate, length) == 0;
    }

    // The encoding named by an encoding="..." declaration in the sample,
    // or -1 when there is none.
    int declaredEncoding(const unsigned char* bytes, size_t length, bool validUtf8) {
      const char* text = reinterpret_cast<const char*>(bytes);
      // Only the first 200 bytes are searched, and the scans below stop there too.
      size_t end = length < 200 ? length : 200;
      static const char key[] = "encoding";
      const size_t keyLen = sizeof(key) - 1;
      for (size_t start = 0; start + keyLen <= end; start++) {
        // The key is matched in this exact case, while the encoding names further down ignore
        // case. An occurrence not followed by '=' and a quote is passed over and the search goes
        // on.
        if (memcmp(text + start, key, keyLen) != 0) continue;
        size_t i = start + keyLen;
        while (i < end && isSpace(text[i])) i++;
        if (i >= end || text[i] != '=') continue;
        i++;
        while (i < end && isSpace(text[i])) i++;
        if (i >= end || (text[i] != '"' && text[i] != '\'')) continue;
        i++;
        while (i < end && isSpace(text[i])) i++;
        size_t nameStart = i;
        // For encoding="Big5" the name runs from 'B' to the closing quote, so n is 4. The name
        // also ends at the edge of the searched range, and an empty one falls through to
        // EncodingSingleByte.
        while (i < end && !isSpace(text[i]) && text[i] != '"' && text[i] != '\'' &&
               text[i] != '?' && text[i] != '>')
          i++;
        const char* name = text + nameStart;
        size_t n = i - nameStart;
        // A UTF-8 declaration is believed only if the bytes passed the check. EncodingNone is 0,
        // not negative, so guessEncoding still takes it as the final answer.
        if (nameIs(name, n, "utf-8") || nameIs(name, n, "utf8"))
          return validUtf8 ? EncodingUtf8 : EncodingNone;
        if (nameIs(name, n, "shiftjis") || nameIs(name, n, "shift-jis") || nameIs(name, n, "sjis"))
          return EncodingShiftJis;
        if (nameIs(name, n, "GB2312")) return EncodingGb2312;
        if (nameIs(name, n, "Big5")) return EncodingBig5;
        if (nameIs(name, n, "GBK")) return EncodingGbk;
        // A declared name not listed above, such as ISO-8859-1, counts as a single-byte encoding.
        return EncodingSingleByte;
      }
      return -1;
    }

  }

  Text copyText(const char* text) {
    if (!text) return Text();
    return copyText(text, strlen(text));
  }

  Text copyText(const char* text, size_t length) {
    if (!text) return Text();
    // Keeps memcpy from reading beyond the terminator when length is larger than the text.
    length = strnlen(text, length);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return Text();
    memcpy(copy, text, length);
    copy[length] = 0;
    return Text(copy);
  }

  const char* errorText(int code) {
    if (code < 0 || code >= int(sizeof(errorTexts) / sizeof(errorTexts[0])))
      return "Unknown";
    return errorTexts[code];
  }

  int setOptions(int encoding, bool guessing, bool trimming, bool merging) {
    // The flags are stored before the encoding is checked, so they change even when 1 is returned.
    // EncodingNone is refused as well, which means an undecided guess leaves the current encoding
    // in place.
    currentOptions.guessing = guessing;
    currentOptions.trimming = trimming;
    currentOptions.merging = merging;
    if (encoding < EncodingUtf8 || encoding > EncodingGbk)
      return 1;
    currentOptions.encoding = encoding;
    return 0;
  }

  const Options& options() {
    return currentOptions;
  }

  bool isSpace(char c) {
    return c == '\n' || c == ' ' || c == '\t' || c == '\r';
  }

  int charLength(const char* p) {
    // Unsigned, because bytes above 0x7F could be negative as plain char and miss the ranges
    // below. Only the lead byte is examined, so callers must check for themselves that the rest of
    // the character is there.
    unsigned char c = *p;
    switch (currentOptions.encoding) {
    case EncodingUtf8:
      if (c >= 0xC2 && c <= 0xDF) return 2;
      if (c >= 0xE0 && c <= 0xEF) return 3;
      if (c >= 0xF0 && c <= 0xF4) return 4;
      return 1;
    case EncodingShiftJis:
      return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) ? 2 : 1;
    case EncodingGb2312:
      return (c >= 0xA1 && c <= 0xF7) ? 2 : 1;
    case EncodingBig5:
    case EncodingGbk:
      return (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    default:
      return 1;
    }
  }

  const char* nextChar(const char* p) {
    if (!*p) return p;
    int n = charLength(p);
    // Looks for a NUL inside the character, so that a sequence cut by the end of the text cannot
    // carry the caller past the terminator.
    for (int i = 1; i < n; i++)
      if (!p[i]) return p + i;
    return p + n;
  }

  int guessEncoding(const unsigned char* bytes, size_t length, bool checkDeclaration) {
    // Samples under 25 bytes are left undecided; this also keeps the three reads below in range.
    if (!bytes || length < 25) return EncodingNone;
    // A UTF-8 byte order mark settles the matter before any declaration is looked at.
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return EncodingUtf8;
    bool valid = looksLikeUtf8(bytes, length);
    if (checkDeclaration) {
      int declared = declaredEncoding(bytes, length, valid);
      if (declared >= 0) return declared;
    }
    return valid ? EncodingUtf8 : EncodingSingleByte;
  }

  // Both escape functions walk whole characters and stop at a character cut
  // short by the end of the text, so that they always agree.
  size_t escapedLength(const char* text) {
    // "a<b" gives 1 + 4 + 1 = 6; the terminating NUL is not counted, so a buffer needs one byte
    // more.
    if (!text) return 0;
    size_t length = 0;
    const char* p = text;
    while (*p) {
      if (const char* e = entityFor(*p)) {
        length += strlen(e);
        p++;
        continue;
      }
      int n = charLength(p);
      if (strnlen(p, n) < size_t(n)) break;
      length += n;
      p += n;
    }
    return length;
  }

  // The caller provides escapedLength(text) + 1 bytes. Null text writes just the NUL.
  void escapeInto(const char* text, char* out) {
    if (text) {
      const char* p = text;
      while (*p) {
        if (const char* e = entityFor(*p)) {
          size_t n = strlen(e);
          memcpy(out, e, n);
          out += n;
          p++;
          continue;
        }
        int n = charLength(p);
        if (strnlen(p, n) < size_t(n)) break;
        memcpy(out, p, n);
        out += n;
        p += n;
      }
    }
    *out = 0;
  }

  const char* EscapeBuffer::escape(const char* text) {
    size_t length = escapedLength(text);
    // The buffer only grows, so repeated calls seldom allocate. The extra byte also makes it
    // non-empty for null or empty text, where only the NUL is written.
    if (buffer.size() < length + 1)
      buffer.resize(length + 1);
    escapeInto(text, buffer.data());
    return buffer.data();
  }

  Text decodeEntities(const char* text, size_t length, int* code) {
    if (!text) return Text();
    length = strnlen(text, length);
    // Decoding never lengthens the text: the shortest references, such as "&lt;", take four bytes
    // and give one. The input length plus a NUL is therefore enough.
    char* out = static_cast<char*>(malloc(length + 1));
    if (!out) {
      if (code) *code = CodeCharConversion;
      return Text();
    }
    // Owns the block from here on, so each early return below frees it; out then serves only as
    // the write position.
    Text result(out);
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
      if (*p != '&') {
        // Whole characters are copied, so that a trailing byte of a multibyte character is not
        // examined as a possible '&'. The text may go on beyond length, hence the clipping to end.
        const char* next = nextChar(p);
        if (next > end) next = end;
        while (p < next) *out++ = *p++;
        continue;
      }
      bool named = false;
      for (const NamedEntity& e : namedEntities) {
        // The remaining length is compared first, so a reference cut off by end does not match.
        // Case is ignored: "&LT;" also gives '<'.
        if (size_t(end - p) >= e.length && strncasecmp(p, e.text, e.length) == 0) {
          *out++ = e.value;
          p += e.length;
          named = true;
          break;
        }
      }
      if (named) continue;
      // An '&' that starts neither a listed name nor "&#" fails the whole decoding; the part
      // already decoded is dropped.
      if (end - p < 3 || p[1] != '#') {
        if (code) *code = CodeUnknownEntity;
        return Text();
      }
      const char* q = p + 2;
      bool hex = (*q == 'x' || *q == 'X');
      if (hex) q++;
      unsigned value = 0;
      while (q < end && *q != ';') {
        int digit = hex ? hexValue(*q) : ((*q >= '0' && *q <= '9') ? *q - '0' : -1);
        if (digit < 0) break;
        // "&#65;" goes 6, 65 and gives 'A'; "&#x41;" goes 4, 65. Digits are no longer added once
        // the value reaches 256, so a long reference cannot overflow and still ends up refused
        // below.
        if (value < 256)
          value = value * (hex ? 16 : 10) + digit;
        q++;
      }
      // The reference must be closed by a ';' within length; a wrong digit also ends up here.
      if (q >= end || *q != ';') {
        if (code) *code = CodeUnknownEntity;
        return Text();
      }
      if (value >= 256) {
        if (code) *code = CodeCharAbove255;
        return Text();
      }
      if (value == 0)  // an empty reference ends the text here
        break;
      *out++ = char(value);
      p = q + 1;
    }
    *out = 0;
    return result;
  }

  long toLong(const char* text, long defaultValue) {
    // The default stands for missing or empty text only. Text without leading digits, such as
    // "abc", gives 0.
    if (!text || !*text) return defaultValue;
    return strtol(text, nullptr, 10);
  }

  int toInt(const char* text, int defaultValue) {
    if (!text || !*text) return defaultValue;
    long v = strtol(text, nullptr, 10);
    // Clamps rather than wraps where long is wider than int: "3000000000" gives INT_MAX for a
    // 32-bit int.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
  }

  char toChar(const char* text, char defaultValue) {
    if (!text || !*text) return defaultValue;
    // Reads the text as a character code: "65" gives 'A', whereas firstCharOr would give '6'.
    return char(toInt(text, 0));
  }

  double toDouble(const char* text, double defaultValue) {
    if (!text || !*text) return defaultValue;
    return strtod(text, nullptr);
  }

  const char* textOr(const char* text, const char* defaultValue) {
    // Unlike the number conversions, this returns an empty text as it is; only null gives the
    // default.
    return text ? text : defaultValue;
  }

  char firstCharOr(const char* text, char defaultValue) {
    return (text && *text) ? *text : defaultValue;
  }

}
