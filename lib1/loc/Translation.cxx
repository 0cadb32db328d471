/*
 * Holds one text with its ownership and, on the first formatted use, replaces it by its converted
 * form.
 */
#include "lib1/loc/Translation.h"

#include "lib1/loc/Format.h"
#include "lib1/plat/String.h"

#include <cstring>

namespace loc {

  void Translation::release() {
    if (owned) delete[] const_cast<char*>(text);
    text = nullptr;
    owned = false;
  }

  void Translation::set(const char* t, bool copy) {
    release();
    text = copy ? plat::strDup(t).release() : t;
    owned = copy;
    state = TR_NEW;
  }

  const char* Translation::get(bool raw, const char* key) {
    if (state == TR_NEW) {
      state = raw ? TR_RAW : TR_FORMATTED;
      // A text without '%' needs no conversion and keeps its pointer.
      if (!raw && text && strchr(text, '%')) {
        // Converted before release(), which may free the very text being read.
        plat::String converted = formatText(text, nullptr);
        release();
        text = converted.release();
        owned = true;
      }
    } else if (raw != (state == TR_RAW)) {
      plat::AssertionFail fail("(raw == (state == TR_RAW))", __FILE__, __LINE__);
      fail.addDetail("Can't use same string as both raw and formatted - %s", key);
      plat::fatalError(fail);
    }
    // A text that was never set reads as empty, not null.
    return text ? text : "";
  }

}
