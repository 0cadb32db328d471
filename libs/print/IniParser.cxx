/*
 * Splits a text stream into section and name/value callbacks, line by line, in stream order.
 */
#include "libs/print/IniParser.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"

#include <cstring>

namespace print {

  void IniParser::parse(rdr::InStream* is, Callback* callback) {
    char line[4096];
    for (;;) {
      int n;
      try {
        // One byte is held back for the terminator written at index n.
        n = is->readLine(line, sizeof(line) - 1);
      } catch (rdr::EndOfStream&) {
        return;
      }
      line[n] = '\0';
      is->setCheckpoint();
      if (line[0] == '[') {
        char* end = strchr(line + 1, ']');
        if (!end) throw plat::Exception("bad Section");
        *end = '\0';
        callback->newSection(line + 1);
        continue;
      }
      if (line[0] == '\0' || line[0] == ';') continue;
      // Only the first equals sign splits: a=b=c gives the name a and the value b=c.
      char* eq = strchr(line, '=');
      if (!eq) throw plat::Exception("bad Name/Value pair");
      *eq = '\0';
      callback->parameter(line, eq + 1);
    }
  }

}
