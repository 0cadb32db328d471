#ifndef LIBS_RFB_IDTABLE_H
#define LIBS_RFB_IDTABLE_H

#include <cstddef>
#include <cstdio>

namespace rfb {

  // The first row of a protocol-number table with that id, or null.
  template <class Row, size_t N>
  const Row* findId(const Row (&rows)[N], int id) {
    for (const Row& r : rows)
      if (r.id == id) return &r;
    return nullptr;
  }

  // The text a table gives for a number outside it ("[unknown secType %d]"),
  // in one buffer per table that the next such lookup overwrites.
  class UnknownIdText {
  public:
    // Constant-initialised, so usable from any static initialiser.
    explicit constexpr UnknownIdText(const char* format) : format(format), text() {}
    const char* operator()(int id) {
      snprintf(text, sizeof(text), format, id);
      return text;
    }

  private:
    const char* format;
    char text[48];
  };

}

#endif
