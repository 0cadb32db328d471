#ifndef LIB1_LOC_UNIX_OSLOCALE_H
#define LIB1_LOC_UNIX_OSLOCALE_H

#include "lib1/plat/String.h"

#include <string>

// The system library's locale that goes with the chosen languages: which
// names the system supports, in which spelling and with which character set.
namespace loc {

  enum CodesetKind { CodesetUnknown = 0, CodesetUtf8 = 1, CodesetLatin1 = 2, CodesetAscii = 3 };

  // A name setlocale accepts and the kind of its character set, which
  // decides how texts of the system library are turned into UTF-8.
  struct OsLocale {
    OsLocale(const char* n = "C", int k = CodesetUnknown) : name(n), kind(k) {}
    plat::String name;
    int kind;
  };

  // The operating system's language list; also records the process
  // OsLocale. LANGUAGE counts only when the messages locale is not "C".
  void osLocales(plat::StringList& out);
  // Records as the process OsLocale the first entry the system supports,
  // else "C".
  void chooseOsLocale(const plat::StringList& list);
  OsLocale processOsLocale();

  // Whether the system supports the name, and in which form; answers are
  // cached, refusals are not.
  bool checkOsLocale(const char* name, OsLocale& out);
  // The kind of a codeset name such as "UTF-8", "ISO-8859-15" or
  // "ANSI_X3.4-1968".
  int codesetKind(const char* codeset);
  int detectCodeset(const char* name, std::string& languageCountry, std::string& modifier);
  // Tries "<languageCountry>.<codeset>[@modifier]" for the UTF-8 spellings,
  // or for the 8-bit ones.
  bool tryCodesetVariants(const char* languageCountry, const char* modifier, OsLocale& out,
                          bool utf8);

  // The messages locale of the environment (found once per process), the
  // OsLocale for it and the language list; false when the list is empty.
  bool systemLocale(OsLocale& out, plat::StringList& list);
  // The same for a given messages locale name (null: none).
  bool localesForMessagesName(const char* name, OsLocale& out, plat::StringList& list);
  // The list from LANGUAGE, whose entries naming the system's language take
  // the system's country; false when it gives nothing.
  bool languageEnvList(const char* systemName, plat::StringList& out);

}

#endif
