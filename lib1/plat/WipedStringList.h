#ifndef LIB1_PLAT_WIPEDSTRINGLIST_H
#define LIB1_PLAT_WIPEDSTRINGLIST_H

#include "lib1/plat/String.h"

#include <cstddef>
#include <utility>

namespace plat {

  // Texts that may hold secrets, such as command-line words: each is wiped
  // when the list lets it go. A text stays in the one array it was copied
  // into for its whole life, however the list grows.
  class WipedStringList {
  public:
    WipedStringList() {}
    WipedStringList(const WipedStringList&) = delete;
    WipedStringList& operator=(const WipedStringList&) = delete;
    WipedStringList(WipedStringList&& other) noexcept : texts(std::move(other.texts)) {}
    WipedStringList& operator=(WipedStringList&& other) noexcept {
      if (this != &other) {
        clear();
        texts = std::move(other.texts);
      }
      return *this;
    }
    ~WipedStringList() { clear(); }

    // Copies the text.
    void emplace_back(const char* text) { texts.emplace_back(text); }
    void clear();

    size_t size() const { return texts.size(); }
    bool empty() const { return texts.empty(); }
    const String& operator[](size_t i) const { return texts[i]; }
    StringList::const_iterator begin() const { return texts.begin(); }
    StringList::const_iterator end() const { return texts.end(); }

  private:
    StringList texts;
  };

}

#endif
