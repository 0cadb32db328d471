#ifndef LIB1_LOC_UNIX_LOCALESETTER_H
#define LIB1_LOC_UNIX_LOCALESETTER_H

#include "lib1/loc/unix/OsLocale.h"

#include <locale.h>
#include <memory>

namespace loc {

  class TransMap;

  // The calling thread's system-library locale object for a name, replaced
  // back on destruction. When the name cannot be made into a locale object
  // the thread keeps the one it had.
  class CLocale {
  public:
    explicit CLocale(const char* name);
    ~CLocale();
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

    locale_t saved;
    locale_t created;
  };

  // Switches the calling thread, for the setter's lifetime, to a language
  // list (its own translation map and system-library locale) or, without a
  // list, to the system-library locale of the enclosing setter or of the
  // process choice. Setters nest and must end in reverse order on the
  // thread that made them; the process-wide locale is never changed.
  class LocaleSetter {
  public:
    // An empty list counts as none.
    explicit LocaleSetter(const char* list);
    ~LocaleSetter();
    LocaleSetter(const LocaleSetter&) = delete;
    LocaleSetter& operator=(const LocaleSetter&) = delete;

    OsLocale osLocale;
    plat::String names;
    LocaleSetter* previous;
    std::unique_ptr<TransMap> transMap;
    std::unique_ptr<CLocale> cLocale;
  };

  // The OsLocale of the thread's innermost setter, else "C".
  OsLocale currentOsLocale();
  // The list of the innermost setter that has one, else the process list.
  plat::String currentLocaleNames();

}

#endif
