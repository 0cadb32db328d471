/*
 * Reads translation files and feeds their pairs into the catalogue. loadStrings finds and opens
 * the file for a tag, readPoFile walks its lines as a small state machine, and parseQuotedString
 * decodes each quoted part. A pair is stored only at the empty line after it, since continuation
 * lines may still extend it. Localize::loadLanguages calls in here with the catalogue mutex held,
 * which covers the additions.
 */
#include "lib1/loc/PoFile.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/FileInStream.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("Localize");

  // Gives -1 for anything but a hex digit, which the caller tests for on both digits.
  int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool isOctal(char c) { return c >= '0' && c <= '7'; }

  // After a msgid only its msgstr may follow; after a msgstr, only continuation strings, comments
  // or the empty line that ends the pair.
  enum State { ExpectMsgid = 0, AfterMsgid = 1, AfterMsgstr = 2 };

}

namespace loc {

  void parseQuotedString(const char* text, plat::DString& result) {
    const char* p = text;
    while (*p == ' ') p++;
    if (!*p) throw plat::Exception("Junk following string data");
    if (*p != '"') throw plat::Exception("Junk preceding string data");
    // Appended only when the whole string is good.
    plat::DString out;
    p++;
    for (;;) {
      char c = *p;
      if (!c) throw plat::Exception("Missing terminator");
      p++;
      if (c == '"') break;
      if (c != '\\') {
        out.append(&c, 1);
        continue;
      }
      char e = *p;
      if (!e) throw plat::Exception("Invalid escape at end");
      p++;
      char v;
      switch (e) {
      case '"': case '\'': case '?': case '\\': v = e; break;
      case 'a': v = 7; break;
      case 'b': v = 8; break;
      case 'f': v = 12; break;
      case 'n': v = 10; break;
      case 'r': v = 13; break;
      case 't': v = 9; break;
      case 'v': v = 11; break;
      case 'x': {
        if (!p[0] || !p[1]) throw plat::Exception("Invalid hex escape at end");
        int hi = hexDigit(p[0]), lo = hexDigit(p[1]);
        if (hi < 0 || lo < 0) throw plat::Exception("Invalid hex escape");
        // Exactly two digits are taken: \x41 gives 4 << 4 | 1 = 65, the letter A.
        v = static_cast<char>(hi << 4 | lo);
        p += 2;
        break;
      }
      default: {
        if (!p[0] || !p[1]) throw plat::Exception("Invalid escape at end");
        if (!isOctal(e) || !isOctal(p[0]) || !isOctal(p[1]))
          throw plat::Exception("Invalid escape code");
        // e is the first of three required digits: \101 gives 64 + 0 + 1 = 65, \377 gives 255, and
        // \400 gives 256 and is refused.
        int value = (e - '0') * 64 + (p[0] - '0') * 8 + (p[1] - '0');
        if (value > 255) throw plat::Exception("Octal escape code out of range");
        v = static_cast<char>(value);
        p += 2;
        break;
      }
      }
      out.append(&v, 1);
    }
    // Even a trailing space counts as junk.
    if (*p) throw plat::Exception("Junk following string data");
    result.append(out.str(), out.length());
  }

  void readPoFile(rdr::InStream& is, const char* fileName, const char* language,
                  Localize& catalogue) {
    plat::DString msgid, msgstr, line;
    int state = ExpectMsgid;
    for (int lineNo = 1;; lineNo++) {
      bool atEnd = false;
      line.clear();
      try {
        is.readLineMax(line, 0);
      } catch (rdr::EndOfStream&) {
        // The loop body still runs once more, so an empty last line stores the final pair.
        atEnd = true;
      }
      try {
        const char* text = line.str();
        if (!*text) {
          if (state == AfterMsgid) throw plat::Exception("Expected msgstr");
          // The entry with an empty msgid, which holds a PO file's header, is not stored.
          if (!msgid.empty())
            catalogue.addFromFile(language, msgid.str(), msgstr.str(), fileName);
          msgid.clear();
          msgstr.clear();
          state = ExpectMsgid;
        } else if (*text == '#') {
        } else if (*text == '"') {
          // A line that starts with a quote continues the string begun last.
          parseQuotedString(text, state == AfterMsgid ? msgid : msgstr);
        } else {
          const char* space = strchr(text, ' ');
          if (!space || state == AfterMsgstr) throw plat::Exception("Bad command or string");
          std::string keyword(text, space - text);
          const char* expected = state == ExpectMsgid ? "msgid" : "msgstr";
          if (keyword != expected) throw plat::ExceptionFmt("Expected %s", expected);
          // The state moves on before the string is parsed, so the next line picks its target by
          // the new state: a msgid line goes from ExpectMsgid to AfterMsgid and fills msgid.
          state = state == ExpectMsgid ? AfterMsgid : AfterMsgstr;
          parseQuotedString(space + 1, state == AfterMsgid ? msgid : msgstr);
        }
      } catch (plat::Exception& e) {
        vlog.error("%s:%d %s", fileName, lineNo, e.str());
      }
      if (atEnd) break;
    }
  }

  bool loadStrings(const char* directory, const char* language) {
    // Tags come from the environment and parameters: none may lead the
    // file name out of the directory.
    if (strchr(language, '/') || strcmp(language, ".") == 0 || strcmp(language, "..") == 0)
      return false;
    // Directory "po" and tag "de_DE" give "po/strings.de_DE.po".
    plat::DString path(plat::DString::Fmt(), "%s%cstrings.%s.po", directory, '/', language);
    if (!plat::pathExists(path.str())) return false;
    rdr::FileInStream is(path.str());
    readPoFile(is, path.str(), language, Localize::instance());
    vlog.info("Loaded strings from %s", path.str());
    return true;
  }

}
