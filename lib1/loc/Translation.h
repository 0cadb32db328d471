#ifndef LIB1_LOC_TRANSLATION_H
#define LIB1_LOC_TRANSLATION_H

namespace loc {

  // One text of one language. Texts of the built-in tables are referenced
  // in place; texts from translation files and converted texts are owned.
  class Translation {
  public:
    enum State { TR_NEW = 0, TR_RAW = 1, TR_FORMATTED = 2 };

    Translation() : text(nullptr), owned(false), state(TR_NEW) {}
    ~Translation() { release(); }
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    // Replaces the text (copied when copy is set) and forgets how it was
    // used.
    void set(const char* text, bool copy);

    // The first use decides whether the text is raw (arguments still to be
    // filled by the caller) or formatted (shown as it is, "%%" already
    // turned into "%"). Mixing both uses is a programming error.
    const char* get(bool raw, const char* key);

    const char* text;
    bool owned;
    int state;

  private:
    void release();
  };

}

#endif
