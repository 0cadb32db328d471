/*
 * Joins built-in message tables and translation files into one store, texts, and answers key
 * lookups from it. A language list is taken from the Locale parameter or the system, expanded and
 * its files loaded; rebuildTransMap then fills a TransMap with pointers into texts. translate and
 * translatePlural hold the catalogue mutex, take in newly registered tables and search the calling
 * thread's map. The methods they call lock the mutex again, so it must allow nested locking by one
 * thread.
 */
#include "lib1/loc/Localize.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/LocaleList.h"
#include "lib1/loc/PoFile.h"
#include "lib1/loc/TransMap.h"
#include "lib1/loc/unix/OsLocale.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Utf8.h"

#include <string>
#include <vector>

namespace {

  plat::LogWriter vlog("Localize");

  // Lets plat's own texts follow the user's languages once loc is linked.
  class CatalogueTranslator : public plat::Translator {
  public:
    CatalogueTranslator() { plat::setTranslator(this); }
    // Exit handlers that still show text get plat's English tables.
    ~CatalogueTranslator() override { plat::setTranslator(nullptr); }
    const char* translate(const char* key, const char* file, int line, bool raw) override {
      return loc::translate(key, file, line, raw);
    }
    plat::String formatStrings(const char* text, const char* const* args, int count) override {
      std::vector<loc::FormatArg> list;
      for (int i = 0; i < count; i++) list.emplace_back(args[i]);
      // Linked only once the vector is full, because growth moves the elements and would leave the
      // next pointers dangling. Three arguments chain as 0 to 1 to 2.
      for (size_t i = 0; i + 1 < list.size(); i++) list[i].next = &list[i + 1];
      return loc::formatText(text, list.empty() ? nullptr : &list[0]);
    }
  };

  CatalogueTranslator translator;

}

namespace loc {

  plat::StringParameter localeParam("Locale", plat::TextKey("loc_param_locale"), "", false, nullptr);

  Localize& Localize::instance() {
    // Built on the first call, so a static initialiser elsewhere can look up a text before this
    // file's own have run.
    static Localize catalogue;
    return catalogue;
  }

  Localize::Localize() : tablesImported(0), started(false) {
    // Until the application chooses, texts are English.
    TransMap& process = TransMap::process();
    importTables();
    plat::StringList fallback;
    fallback.emplace_back("en_US");
    // The search path is still empty, so no file is read here. That matters because loadStrings
    // calls instance(), which must not be entered again while this constructor runs.
    setLocales(fallback, &process);
  }

  Localize::~Localize() {
    plat::setTranslator(nullptr);
    if (started) localeParam.removeCallback(this);
  }

  bool Localize::importTables() {
    const std::vector<const plat::MessageTable*>& tables = plat::messageTables();
    if (tablesImported == tables.size()) return false;
    // Reading resumes where the last call stopped: with 3 tables taken in and 5 registered,
    // indices 3 and 4 are added.
    for (; tablesImported < tables.size(); tablesImported++) {
      const plat::MessageTable* table = tables[tablesImported];
      for (size_t i = 0; i < table->count; i++)
        addBuiltIn(table->language, table->messages[i].key, table->messages[i].text);
    }
    return true;
  }

  void Localize::refreshTables() {
    plat::MutexLock l(lock);
    if (plat::messageTables().size() == tablesImported) return;
    // This rebuild also imports the new tables, so the thread's own map finds them in texts
    // afterwards.
    rebuildTransMap(&TransMap::process());
    if (&TransMap::current() != &TransMap::process()) rebuildTransMap(nullptr);
  }

  void Localize::addString(const char* language, const char* key, const char* text) {
    instance().addBuiltIn(language, key, text);
  }

  void Localize::addBuiltIn(const char* language, const char* key, const char* str) {
    if (!plat::isValidUtf8(str)) {
      plat::AssertionFail fail("isValidUtf8(str)", __FILE__, __LINE__);
      fail.addDetail("Bad UTF-8 in %s", key);
      plat::fatalError(fail);
    }
    add(language, key, str, false);
  }

  void Localize::add(const char* language, const char* key, const char* text, bool copy) {
    auto lang = texts.find(language);
    if (lang == texts.end())
      lang = texts.emplace(language, KeyMap()).first;
    KeyMap& keys = lang->second;
    auto it = keys.find(key);
    if (it == keys.end()) {
      plat::String ownedKey = copy ? plat::String(key) : plat::String();
      const char* k = copy ? ownedKey.get() : key;
      // A copied key must point into a buffer the entry owns, so the move below has to hand over
      // that same buffer. The entry is built in place because Translation cannot be copied.
      it = keys.emplace(std::piecewise_construct, std::forward_as_tuple(k), std::tuple<>()).first;
      it->second.ownedKey = std::move(ownedKey);
    }
    // A known key keeps its entry and only gets a new text, so the latest addition wins and map
    // pointers still lead to it.
    it->second.translation.set(text, copy);
  }

  void Localize::addFromFile(const char* language, const char* key, const char* text,
                             const char* fileName) {
    if (plat::isValidUtf8(text)) {
      add(language, key, text, true);
      return;
    }
    vlog.error("Bad UTF-8 in %s from %s for '%s' locale", key, fileName, language);
    plat::String repaired = plat::utf8Sanitise(text);
    add(language, key, repaired, true);
  }

  void Localize::start(const plat::StringList& directories) {
    if (!started) {
      localeParam.addCallback(this);
      started = true;
    }
    setSearchPath(directories);
  }

  void Localize::setSearchPath(const plat::StringList& directories) {
    {
      plat::MutexLock l(lock);
      searchPath = directories;
      // Makes updateLocales read the chosen languages again from the new directories. What the old
      // ones supplied stays in texts.
      loadedLanguages.clear();
    }
    updateLocales();
  }

  void Localize::parameterChanged(plat::ConfigParameter*, int) { updateLocales(); }

  void Localize::updateLocales() {
    plat::StringList chosen;
    plat::String value = localeParam.getValue();
    bool fromParameter = value.get() && *value.get();
    if (fromParameter)
      splitLocales(value, chosen);
    else
      osLocales(chosen);
    // A Locale of "fr:de" becomes fr, de, en_US, which leaves English as the last resort.
    plat::addUnique(chosen, "en_US");
    if (fromParameter) chooseOsLocale(chosen);
    {
      plat::MutexLock l(lock);
      // Kept as it was before expansion; localeListText reports this shorter list.
      locales = chosen;
    }
    setLocales(chosen, &TransMap::process());
  }

  void Localize::setLocales(const plat::StringList& list, TransMap* map) {
    plat::StringList expanded;
    expandLocales(list, expanded);
    loadLanguages(expanded);
    {
      plat::MutexLock l(lock);
      (map ? *map : TransMap::current()).locales = expanded;
    }
    // Files have to be loaded by now, as a rebuild maps only what texts already holds.
    rebuildTransMap(map);
  }

  void Localize::loadLanguages(const plat::StringList& expanded) {
    plat::MutexLock l(lock);
    for (const plat::String& tag : expanded) {
      // A tag is marked even when no directory has its file, so it is tried once per search path.
      if (!loadedLanguages.insert(tag.get()).second) continue;
      // For the same key, a later directory replaces the text of an earlier one.
      for (const plat::String& dir : searchPath) loadStrings(dir, tag);
    }
  }

  void Localize::rebuildTransMap(TransMap* map) {
    plat::MutexLock l(lock);
    importTables();
    TransMap& m = map ? *map : TransMap::current();
    m.entries.clear();
    vlog.debug("Updating %s TransMap with locales:", m.isProcess() ? "process" : "thread");
    for (const plat::String& tag : m.locales) {
      vlog.debug(" %s", tag.get());
      auto lang = texts.find(tag.get());
      if (lang == texts.end()) continue;
      // emplace leaves an existing key alone, so the first language wins: with de before en,
      // loc_time_tomorrow stays "morgen".
      for (auto& entry : lang->second) m.entries.emplace(entry.first, &entry.second.translation);
    }
  }

  plat::String Localize::localeListText() {
    plat::MutexLock l(lock);
    std::string joined;
    for (const plat::String& tag : locales) {
      if (!joined.empty()) joined += ':';
      joined += tag.get();
    }
    return plat::String(joined.c_str());
  }

  plat::String localeListText() { return Localize::instance().localeListText(); }

  const char* translate(const char* key, const char* file, int line, bool raw) {
    Localize& catalogue = Localize::instance();
    plat::MutexLock l(catalogue.mutex());
    catalogue.refreshTables();
    Translation* t = TransMap::current().find(key);
    // The first use fixes the text as raw or formatted and may convert it, so the mutex must still
    // be held.
    if (t) return t->get(raw, key);
    return missingTranslation("Missing translation", key, file, line);
  }

  const char* translatePlural(const char* key, int count, int lowest, int highest,
                              const char* file, int line) {
    Localize& catalogue = Localize::instance();
    plat::MutexLock l(catalogue.mutex());
    catalogue.refreshTables();
    Translation* t = TransMap::current().findPlural(key, count, lowest, highest);
    // Fetched as raw because the caller still has to fill in the count, as in "%D bytes".
    if (t) return t->get(true, key);
    return missingTranslation("Missing plural translation", key, file, line);
  }

  const char* missingTranslation(const char* what, const char* key, const char* file, int line) {
    std::string text(what);
    text += " for \"";
    text += key ? key : "";
    text += '"';
    if (file) {
      char buf[32];
      snprintf(buf, sizeof(buf), ":%d)", line);
      text += " (";
      text += file;
      text += buf;
    }
    vlog.error("%s", text.c_str());
    return key;
  }

}
