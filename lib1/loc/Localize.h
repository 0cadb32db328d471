#ifndef LIB1_LOC_LOCALIZE_H
#define LIB1_LOC_LOCALIZE_H

#include "lib1/loc/Translation.h"
#include "lib1/plat/Mutex.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/String.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace loc {

  class TransMap;

  // The process-wide message catalogue: every library's texts per language,
  // extended by translation files ("strings.<tag>.po") from a search path,
  // and the choice of the process language list.
  class Localize : public plat::ParameterChangedCallback {
  public:
    static Localize& instance();
    ~Localize() override;

    // Entry point of the built-in tables: the text is kept by reference and
    // must be valid UTF-8 (invalid text is a fatal programming error).
    static void addString(const char* language, const char* key, const char* text);
    void add(const char* language, const char* key, const char* text, bool copy);
    // A text from a translation file; invalid UTF-8 is logged and repaired.
    void addFromFile(const char* language, const char* key, const char* text,
                     const char* fileName);

    // Follows the Locale parameter from now on and sets the search path.
    void start(const plat::StringList& directories);
    void setSearchPath(const plat::StringList& directories);
    // Chooses the process language list and rebuilds the process map.
    void updateLocales();
    // Builds a map (null: the calling thread's current map) for a list.
    void setLocales(const plat::StringList& list, TransMap* map);
    void loadLanguages(const plat::StringList& expanded);
    void rebuildTransMap(TransMap* map);

    // The process list joined with ':'.
    plat::String localeListText();

    void parameterChanged(plat::ConfigParameter* param, int priority) override;

    // Takes in tables registered since the maps were built (a library's
    // static initialisers may run after an early lookup).
    void refreshTables();

    // Guards texts, loadedLanguages and every map's entries and locales.
    plat::Mutex& mutex() { return lock; }

  private:
    Localize();

    struct Entry {
      plat::String ownedKey;
      Translation translation;
    };
    // Keys point at the table's text or at the entry's own copy.
    typedef std::map<const char*, Entry, plat::StrLess> KeyMap;

    bool importTables();
    void addBuiltIn(const char* language, const char* key, const char* text);

    plat::Mutex lock;
    std::map<std::string, KeyMap> texts;
    plat::StringList locales;
    plat::StringList searchPath;
    std::set<std::string> loadedLanguages;
    size_t tablesImported;
    bool started;
  };

  // The "Locale" parameter: a language list such as "de_DE" or "fr:de";
  // empty means the operating system's languages.
  extern plat::StringParameter localeParam;

  // The text of a key in the calling thread's current language list. raw:
  // the caller fills arguments with format; otherwise the text is shown as
  // it is. A missing key is logged and the key itself returned.
  const char* translate(const char* key, const char* file, int line, bool raw);
  // The raw text of the plural form of key that fits count; lowest..highest
  // are the counts the call site can pass.
  const char* translatePlural(const char* key, int count, int lowest, int highest,
                              const char* file, int line);
  // Logs "<what> for "<key>" (<file>:<line>)" and returns key.
  const char* missingTranslation(const char* what, const char* key, const char* file, int line);

  plat::String localeListText();

}

#define LOC_TRANSLATE(key) ::loc::translate(key, __FILE__, __LINE__, false)
#define LOC_TRANSLATE_RAW(key) ::loc::translate(key, __FILE__, __LINE__, true)

#endif
