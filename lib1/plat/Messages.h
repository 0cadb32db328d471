#ifndef LIB1_PLAT_MESSAGES_H
#define LIB1_PLAT_MESSAGES_H

#include "lib1/plat/String.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace plat {

  // One text of a library's message table.
  struct Message {
    const char* key;
    const char* text;
  };

  // A library's texts in one language ("en", "de", "es", "fr").
  struct MessageTable {
    const char* language;
    const Message* messages;
    size_t count;
  };

  // Every table registered so far, in registration order. Tables are added
  // during static initialisation, before any lookup.
  void addMessageTable(const MessageTable* table);
  const std::vector<const MessageTable*>& messageTables();

  // Registers a library's four tables on its first call; later calls only
  // count, so every source file that shows text may call it.
  // Constant-initialised, so it works from any static initialiser.
  class MessageTables {
  public:
    constexpr MessageTables(const MessageTable* en, const MessageTable* de,
                            const MessageTable* es, const MessageTable* fr)
      : tables{en, de, es, fr}, uses(0) {}
    void registerOnce();
  private:
    const MessageTable* tables[4];
    unsigned int uses;
  };

  // Adds the platform library's table.
  void registerTranslations();

  // What the message catalogue installs to answer lookups with the user's
  // languages and full formatting.
  class Translator {
  public:
    virtual ~Translator();
    virtual const char* translate(const char* key, const char* file, int line, bool raw) = 0;
    virtual String formatStrings(const char* text, const char* const* args, int count) = 0;
  };

  void setTranslator(Translator* translator);

  // The text for key: through the installed translator, else from the
  // registered English tables, else the key itself.
  const char* translate(const char* key, const char* file, int line, bool raw);

  // Fills "%S" and "%N$S" with the arguments (and "%%" with "%").
  String formatStrings(const char* text, const char* const* args, int count);
  String formatStrings(const char* text, std::initializer_list<const char*> args);

}

// Declares a library's four tables from its arrays of plat::Message:
//   PLAT_MESSAGE_TABLES(tables, en, de, es, fr);
//   void mylib::registerTranslations() { tables.registerOnce(); }
#define PLAT_MESSAGE_TABLES(var, en, de, es, fr)                                   \
  constexpr ::plat::MessageTable var##En{"en", en, sizeof(en) / sizeof(en[0])};    \
  constexpr ::plat::MessageTable var##De{"de", de, sizeof(de) / sizeof(de[0])};    \
  constexpr ::plat::MessageTable var##Es{"es", es, sizeof(es) / sizeof(es[0])};    \
  constexpr ::plat::MessageTable var##Fr{"fr", fr, sizeof(fr) / sizeof(fr[0])};    \
  ::plat::MessageTables var(&var##En, &var##De, &var##Es, &var##Fr)

// The text of a catalogue key as shown to the user, and its raw form for
// formatStrings.
#define PLAT_TEXT(key) ::plat::translate(key, __FILE__, __LINE__, false)
#define PLAT_RAW_TEXT(key) ::plat::translate(key, __FILE__, __LINE__, true)

#endif
