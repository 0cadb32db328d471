/*
 * Gives a thread its own language list and system-library locale for as long as a setter object
 * lives. Setters form a chain through previous, headed by a thread-local pointer, and the query
 * functions read the innermost one or walk outwards from it. The constructor picks an OsLocale,
 * loads translations if it has a list, then installs the locale; the destructor undoes this, so
 * setters must end innermost first.
 */
#include "lib1/loc/unix/LocaleSetter.h"

#include "lib1/loc/LocaleList.h"
#include "lib1/loc/Localize.h"
#include "lib1/loc/TransMap.h"
#include "lib1/plat/LogWriter.h"

namespace {

  plat::LogWriter vlog("Localize");

  thread_local loc::LocaleSetter* innermost = nullptr;

}

namespace loc {

  CLocale::CLocale(const char* name) : saved(uselocale(static_cast<locale_t>(0))), created(0) {
    // The locale object is built in two steps, collation first and then the other categories on
    // top of it. A successful second newlocale takes over its base object; a failed one leaves it,
    // so it must be freed.
    locale_t collate = newlocale(LC_COLLATE_MASK, name, static_cast<locale_t>(0));
    if (!collate) return;
    locale_t all = newlocale(LC_ALL_MASK & ~LC_COLLATE_MASK, name, collate);
    if (!all) {
      freelocale(collate);
      return;
    }
    created = all;
    uselocale(created);
  }

  CLocale::~CLocale() {
    if (!created) return;
    // The saved locale comes back first, because a locale object must not be freed while the
    // thread uses it.
    uselocale(saved);
    freelocale(created);
  }

  LocaleSetter::LocaleSetter(const char* list) : previous(innermost) {
    if (list && *list) {
      names = plat::String(list);
      vlog.debug("setting locale %s", list);
    }
    innermost = this;
    if (!names.isNull()) {
      plat::StringList split;
      splitLocales(names, split);
      bool found = false;
      for (const plat::String& name : split) {
        if (checkOsLocale(name, osLocale)) {
          found = true;
          break;
        }
        vlog.info("No OS support for locale \"%s\"", name.get());
      }
      // With no entry supported the setter still needs a usable name, so it falls back to "C".
      if (!found && !checkOsLocale("C", osLocale)) osLocale = OsLocale();
      transMap.reset(new TransMap());
      try {
        Localize::instance().setLocales(split, transMap.get());
      } catch (...) {
        // A throwing constructor gets no destructor call, so the chain must be put back here or
        // innermost would point to a dead object.
        transMap.reset();
        innermost = previous;
        throw;
      }
    } else if (previous) {
      osLocale = previous->osLocale;
    } else {
      osLocale = processOsLocale();
    }
    cLocale.reset(new CLocale(osLocale.name));
  }

  LocaleSetter::~LocaleSetter() {
    LocaleSetter* thrInst = innermost;
    PLAT_ASSERT(thrInst == this);
    innermost = previous;
    if (!names.isNull()) vlog.debug("restoring locale");
    cLocale.reset();
    transMap.reset();
  }

  OsLocale currentOsLocale() { return innermost ? innermost->osLocale : OsLocale(); }

  plat::String currentLocaleNames() {
    // A setter without a list is passed over, since it changes only the system-library locale.
    for (LocaleSetter* s = innermost; s; s = s->previous)
      if (!s->names.isNull()) return s->names;
    return localeListText();
  }

}
