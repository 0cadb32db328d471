#ifndef LIB2_PLAT_FILECONFIG_H
#define LIB2_PLAT_FILECONFIG_H

// Text files of name=value lines that carry parameter values: read whole
// into a configuration at a priority, or edited as a sorted name-to-value
// map and rewritten whole through a transacted file.

#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"

#include <cstdio>
#include <map>

namespace rdr {
  class InStream;
  class OutStream;
}

namespace plat {

  // Entries of an edited file in case-insensitive name order; a null value
  // is a line without '='.
  typedef AliasValues ConfigEntries;
  typedef std::map<String, ParameterAlias*, StrCaseLess> AliasMap;

  class FileConfig {
  public:
    // Every line is offered to conf->set at priority; lines naming no
    // parameter are ignored. Throws on a file that cannot be opened, a bad
    // escape, an over-long line or a parameter refusing its value; lines
    // before the failure stay applied.
    static void read(Configuration* conf, const char* path, int priority);
    // Every parameter of conf and its children not beginning with '_'.
    static void save(const Configuration* conf, const char* path);

    // Edits: a missing file counts as empty (removeEntry then creates none).
    static void setEntry(const char* path, const char* name, const char* value, bool isPrivate);
    static void removeEntry(const char* path, const char* name, bool isPrivate);
    // Writes every value of conf whose text differs from reference's; the
    // file is left alone when none does.
    static void saveChanged(const Configuration* conf, const char* path,
                            const Configuration* reference, bool isPrivate = false);

    static String escapeValue(const char* text);
    static void writeEscaped(rdr::OutStream& os, const char* text);
    static void writeEscaped(FILE* file, const char* text);
    static void writeLine(rdr::OutStream& os, const char* name, const char* value);
    static void writeLine(FILE* file, const char* name, const char* value);

    // Decodes the escapes and trims white space in place; an escaped
    // character never counts as white space.
    static void unescape(char* line);
    // One line, unescaped and split at the first '=': the value (pointing
    // into buffer) or null, with buffer holding the name. Throws
    // rdr::EndOfStream when no line is left.
    static const char* readLine(rdr::InStream& is, DString& buffer);

    static void readEntries(const char* path, ConfigEntries& entries, const AliasMap* aliases);
    static void writeEntries(const char* path, const ConfigEntries& entries, bool isPrivate);
  };

}

#endif
