#ifndef LIB1_LOC_POFILE_H
#define LIB1_LOC_POFILE_H

#include "lib1/plat/DString.h"

namespace rdr { class InStream; }

// Translation override files: msgid/msgstr pairs separated by empty lines,
// in "<directory>/strings.<tag>.po".
namespace loc {

  class Localize;

  // Reads the file of one language tag from a directory into the
  // catalogue; false when there is none or the tag holds '/' or is "."
  // or "..".
  bool loadStrings(const char* directory, const char* language);

  // Errors in a line are logged as "<file>:<line> <message>" and reading
  // goes on; a line longer than 262144 bytes ends the file with an error.
  void readPoFile(rdr::InStream& is, const char* fileName, const char* language,
                  Localize& catalogue);

  // Appends the text of one double-quoted string with C escapes; throws
  // plat::Exception for malformed input.
  void parseQuotedString(const char* text, plat::DString& out);

}

#endif
