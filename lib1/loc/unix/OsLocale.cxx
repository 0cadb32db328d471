/*
 * Finds out which locale names the system accepts, in which spelling and with which character set,
 * by probing with setlocale and putting the old locale back. checkOsLocale is the centre: it asks
 * detectCodeset about the plain name, tries other codeset spellings where that helps, and caches
 * what was accepted. The environment's language list and the choice from a given list both go
 * through it, and their result is recorded as the process OsLocale. The cache and that record each
 * have their own mutex.
 */
#include "lib1/loc/unix/OsLocale.h"

#include "lib1/loc/LocaleList.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Mutex.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <map>

namespace {

  plat::LogWriter vlog("Localize");

  plat::Mutex& osLocaleMutex() {
    static plat::Mutex m;
    return m;
  }
  plat::Mutex& cacheMutex() {
    static plat::Mutex m;
    return m;
  }
  // Read and written under osLocaleMutex; it stays "C" until osLocales or chooseOsLocale records
  // something else.
  loc::OsLocale& processLocale() {
    static loc::OsLocale l("C", loc::CodesetUnknown);
    return l;
  }
  // Maps the name asked for to the form accepted, which may be spelled differently; guarded by
  // cacheMutex.
  std::map<std::string, loc::OsLocale>& supportCache() {
    static std::map<std::string, loc::OsLocale> cache;
    return cache;
  }

  struct Codeset {
    const char* name;
    int kind;
  };
  // Tried from the top, and the first spelling setlocale accepts wins.
  const Codeset utf8Codesets[] = {
    {"UTF-8", loc::CodesetUtf8}, {"utf-8", loc::CodesetUtf8},
    {"UTF8", loc::CodesetUtf8}, {"utf8", loc::CodesetUtf8},
  };
  // ISO-8859-15 counts as the Latin-1 kind here, as it does in codesetKind.
  const Codeset eightBitCodesets[] = {
    {"ISO-8859-1", loc::CodesetLatin1}, {"ISO8859-1", loc::CodesetLatin1},
    {"iso88591", loc::CodesetLatin1}, {"ISO-8859-15", loc::CodesetLatin1},
    {"ISO8859-15", loc::CodesetLatin1}, {"US-ASCII", loc::CodesetAscii},
  };

  // The whole process locale, put back after a probe.
  class SavedLocale {
  public:
    SavedLocale() {
      // A null second argument only asks for the current setting. The answer is copied because a
      // later setlocale call may overwrite the returned text.
      const char* current = setlocale(LC_ALL, nullptr);
      saved = current ? current : "C";
    }
    void restore() { setlocale(LC_ALL, saved.c_str()); }

  private:
    std::string saved;
  };

}

namespace loc {

  // Compares without hyphens, underscores and ASCII case, so "UTF-8", "utf8" and "UTF_8" are the
  // same. Null is treated as an empty name and gives CodesetUnknown.
  int codesetKind(const char* codeset) {
    std::string c;
    for (const char* p = codeset ? codeset : ""; *p; p++) {
      char ch = *p;
      if (ch == '-' || ch == '_') continue;
      c += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    if (c == "utf8") return loc::CodesetUtf8;
    // A prefix match, so "ISO-8859-15", reduced to "iso885915", is found as well as "iso88591".
    if (c.compare(0, 8, "iso88591") == 0) return loc::CodesetLatin1;
    // "ANSI_X3.4-1968" is reduced to "ansix3.41968" and matches by its first eight characters.
    if (c.find("ascii") != std::string::npos || c == "isoir6" || c == "646" ||
        c.compare(0, 6, "iso646") == 0 || c.compare(0, 8, "ansix3.4") == 0)
      return loc::CodesetAscii;
    return loc::CodesetUnknown;
  }

}

namespace {

  // The first entry of list the system supports, else "C".
  loc::OsLocale firstSupported(const plat::StringList& list) {
    loc::OsLocale out;
    for (const plat::String& name : list) {
      if (loc::checkOsLocale(name, out)) return out;
      vlog.info("No OS support for locale \"%s\"", name.get());
    }
    // If even "C" is refused, the default OsLocale stands in: the name "C" with an unknown
    // character set.
    if (!loc::checkOsLocale("C", out)) out = loc::OsLocale();
    return out;
  }

  void setProcessLocale(const loc::OsLocale& l) {
    plat::MutexLock lock(osLocaleMutex());
    processLocale() = l;
  }

  // setlocale's answer for the environment's messages locale, found once.
  const char* messagesLocaleName() {
    // Declared before found, whose initialiser fills it. Being static, it also keeps the returned
    // pointer valid.
    static std::string name;
    static bool found = [] {
      SavedLocale saved;
      // The empty name makes setlocale consult the environment. Its answer is copied before the
      // restore, which may overwrite it.
      const char* result = setlocale(LC_MESSAGES, "");
      if (result) name = result;
      saved.restore();
      return result != nullptr;
    }();
    return found ? name.c_str() : nullptr;
  }

}

namespace loc {

  // Splits the name setlocale settled on, or the given one if it was refused.
  // "de_DE.ISO-8859-1@euro" gives "de_DE" and "euro", and the part between them is the codeset. A
  // refused name still yields its parts, so that variants can be tried, but its kind is
  // CodesetUnknown.
  int detectCodeset(const char* name, std::string& languageCountry, std::string& modifier) {
    SavedLocale saved;
    const char* result = setlocale(LC_CTYPE, name);
    std::string used = result ? result : name;
    languageCountry = used.substr(0, used.find_first_of(".@"));
    size_t at = used.find('@');
    modifier = at == std::string::npos ? std::string() : used.substr(at + 1);
    std::string codeset;
    if (result) {
      size_t dot = used.find('.');
      // A dot after the '@' belongs to the modifier and starts no codeset.
      if (dot != std::string::npos && (at == std::string::npos || dot < at))
        codeset = used.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
      // nl_langinfo answers for the locale in force, so it must be asked before the restore. Its
      // answer overrides the codeset in the name, and supplies one for a name such as "de_DE" that
      // has none.
      const char* info = nl_langinfo(CODESET);
      if (info && *info) codeset = info;
      saved.restore();
    }
    if (codeset.empty()) return CodesetUnknown;
    return codesetKind(codeset.c_str());
  }

  bool tryCodesetVariants(const char* languageCountry, const char* modifier, OsLocale& out,
                          bool utf8) {
    const Codeset* list = utf8 ? utf8Codesets : eightBitCodesets;
    size_t count = utf8 ? sizeof(utf8Codesets) / sizeof(utf8Codesets[0])
                        : sizeof(eightBitCodesets) / sizeof(eightBitCodesets[0]);
    for (size_t i = 0; i < count; i++) {
      char candidate[256];
      if (modifier && *modifier)
        snprintf(candidate, sizeof(candidate), "%s.%s@%s", languageCountry, list[i].name, modifier);
      else
        snprintf(candidate, sizeof(candidate), "%s.%s", languageCountry, list[i].name);
      // Each candidate gets its own save and restore, so a successful probe does not leave the
      // process in the candidate's locale. out is written only on success.
      SavedLocale saved;
      bool accepted = setlocale(LC_MESSAGES, candidate) != nullptr;
      saved.restore();
      if (accepted) {
        out = OsLocale(candidate, list[i].kind);
        return true;
      }
    }
    return false;
  }

  bool checkOsLocale(const char* name, OsLocale& out) {
    if (!name) return false;
    {
      // The lock covers only the lookup; probing runs without it.
      plat::MutexLock lock(cacheMutex());
      auto it = supportCache().find(name);
      if (it != supportCache().end()) {
        out = it->second;
        return true;
      }
    }
    std::string languageCountry, modifier;
    OsLocale found(name, detectCodeset(name, languageCountry, modifier));
    // UTF-8 is preferred: if "de_DE" turns out to be Latin-1, "de_DE.UTF-8" and its other
    // spellings are tried first, and "de_DE" itself is kept when none is accepted. Only a name of
    // unknown kind goes on to the 8-bit spellings, and it is refused if those fail too.
    if (found.kind != CodesetUtf8) {
      OsLocale variant;
      if (tryCodesetVariants(languageCountry.c_str(), modifier.c_str(), variant, true)) {
        found = variant;
      } else if (found.kind == CodesetUnknown) {
        if (!tryCodesetVariants(languageCountry.c_str(), modifier.c_str(), variant, false))
          return false;
        found = variant;
      }
    }
    plat::MutexLock lock(cacheMutex());
    // Stored under the name asked for, so the next request for it needs no probe.
    supportCache()[name] = found;
    out = found;
    return true;
  }

  bool languageEnvList(const char* systemName, plat::StringList& out) {
    const char* language = getenv("LANGUAGE");
    // An empty LANGUAGE counts the same as an unset one.
    if (!language || !*language) return false;
    LocaleParts parts(systemName);
    splitLocales(language, out, parts.language.c_str(),
                 parts.hasCountry ? parts.country.c_str() : nullptr);
    return !out.empty();
  }

  bool localesForMessagesName(const char* name, OsLocale& out, plat::StringList& list) {
    if ((!name || !checkOsLocale(name, out)) && !checkOsLocale("C", out)) out = OsLocale();
    // "C" asks for no language, so the list gets nothing. Otherwise LANGUAGE comes first, and
    // failing that the name itself without codeset and modifier: "de_DE.UTF-8@euro" adds "de_DE".
    if (!name || strcmp(name, "C") != 0) {
      if (!languageEnvList(name, list) && name)
        list.emplace_back(std::string(name, strcspn(name, ".@")).c_str());
    }
    return !list.empty();
  }

  bool systemLocale(OsLocale& out, plat::StringList& list) {
    return localesForMessagesName(messagesLocaleName(), out, list);
  }

  void osLocales(plat::StringList& out) {
    OsLocale l;
    // The result is not needed here: the OsLocale is recorded even when the language list is
    // empty.
    systemLocale(l, out);
    setProcessLocale(l);
  }

  void chooseOsLocale(const plat::StringList& list) { setProcessLocale(firstSupported(list)); }

  OsLocale processOsLocale() {
    // The return value is copied while the lock is held, so callers get their own OsLocale and not
    // a reference to the shared one.
    plat::MutexLock lock(osLocaleMutex());
    return processLocale();
  }

}
