/*
 * Moves XML trees between files and memory. Reading loads the whole file into one zero-terminated
 * buffer, skips a byte order mark and hands the rest to Node::parse, whose node and code go
 * straight to the caller. parseFileOrExit first sets the library's encoding option from the head
 * of the file, and that setting stays in force afterwards. Writing takes the encoding from the
 * same options and puts the declaration, if one is needed, before the output of toText.
 */
#include "lib2/plat/XmlNode.h"
#include "lib2/plat/XmlNodeData.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace xml {

  namespace {

    const unsigned char utf8Mark[3] = { 0xEF, 0xBB, 0xBF };

    // Reads the whole file; false with a code when it cannot.
    bool readFile(const char* path, std::vector<char>& data, int* code) {
      FILE* f = path ? fopen(path, "rbe") : nullptr;
      if (!f) {
        *code = CodeFileNotFound;
        return false;
      }
      bool ok = true;
      try {
        char chunk[8192];
        size_t n;
        while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
          data.insert(data.end(), chunk, chunk + n);
        if (ferror(f)) {
          *code = CodeFileNotFound;
          ok = false;
        }
        // The parser reads up to a zero byte, so the buffer ends with one; an empty file therefore
        // gives a size of 1.
        data.push_back(0);
      } catch (const std::bad_alloc&) {
        *code = CodeCharConversion;
        ok = false;
      }
      fclose(f);
      return ok;
    }

    size_t byteOrderMarkLength(const std::vector<char>& data) {
      const unsigned char* b = reinterpret_cast<const unsigned char*>(data.data());
      // The terminator added by readFile is not content, and its presence keeps this from going
      // below zero.
      size_t n = data.size() - 1;
      if (n >= 3 && memcmp(b, utf8Mark, 3) == 0) return 3;
      if (options().guessing) return 0;
      if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xEF && b[1] == 0xFF))) return 2;
      return 0;
    }

  }

  Node Node::parseFile(const char* path, const char* firstTag, ParseResult* result) {
    std::vector<char> data;
    int code = CodeNone;
    if (!readFile(path, data, &code)) {
      if (result) *result = ParseResult{ code, 0, 0 };
      return Node();
    }
    if (data.size() == 1) {
      if (result) *result = ParseResult{ CodeNoXmlData, 0, 0 };
      return Node();
    }
    return parse(data.data() + byteOrderMarkLength(data), firstTag, result);
  }

  Node Node::parseFileOrExit(const char* path, const char* firstTag) {
    if (FILE* f = path ? fopen(path, "rbe") : nullptr) {
      unsigned char head[200];
      size_t n = fread(head, 1, sizeof(head), f);
      fclose(f);
      const Options& o = options();
      // Only the encoding changes; the other three options are passed back as they were.
      setOptions(guessEncoding(head, n, true), o.guessing, o.trimming, o.merging);
    }
    ParseResult r;
    Node node = parseFile(path, firstTag, &r);
    if (r.code != CodeNone) {
      bool firstTagMissing = r.code == CodeFirstTagNotFound;
      printf("XML Parsing error inside file '%s'.\n%s\nAt line %i, column %i.\n%s%s%s",
             path ? path : "", errorText(r.code), r.line, r.column,
             firstTagMissing ? "First Tag should be '" : "",
             firstTagMissing && firstTag ? firstTag : "",
             firstTagMissing ? "'.\n" : "");
      fflush(stdout);
      exit(255);
    }
    return node;
  }

  int Node::writeFile(const char* path, const char* encodingName, bool format) const {
    FILE* f = path ? fopen(path, "wbe") : nullptr;
    if (!f) return CodeCannotOpenForWriting;
    const int encoding = options().encoding;
    // A tree that brings its own declaration gets no second one.
    bool startsWithDeclaration =
      d && (d->isDeclaration ||
            (!d->name && !d->children.empty() && d->children[0].d->isDeclaration));
    bool ok = true;
    if (encoding == EncodingUtf8)
      ok = fwrite(utf8Mark, 1, 3, f) == 3;
    if (ok && !startsWithDeclaration) {
      // encodingName counts only when the encoding option is neither UTF-8 nor Shift-JIS.
      const char* name = encoding == EncodingUtf8 ? "utf-8"
                       : encoding == EncodingShiftJis ? "SHIFT-JIS"
                       : encodingName ? encodingName : "ISO-8859-1";
      ok = fprintf(f, "<?xml version=\"1.0\" encoding=\"%s\"?>\n", name) >= 0;
    }
    if (ok) {
      size_t length = 0;
      Text text = toText(format, &length);
      ok = text && fwrite(text.get(), 1, length, f) == length;
    }
    // Buffered bytes may be written only here, so a failing fclose counts as a failed write.
    if (fclose(f) != 0) ok = false;
    return ok ? CodeNone : CodeCannotWrite;
  }

}
