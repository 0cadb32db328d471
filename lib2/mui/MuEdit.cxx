/*
 * Holds the back-end-independent part of a text field: creation through an installed factory, the
 * integer filter, the placeholder and the state dump. Setting and reading the text itself is left
 * to the back-end class.
 */
#include "lib2/mui/MuEdit.h"

#include "lib1/plat/Exception.h"

#include <climits>

namespace {

  // Has static lifetime and keeps no state between calls, so any number of fields can share it.
  mui::MuEdit::NumericFilter anyInt(INT_MIN, INT_MAX);

}

namespace mui {

  MuEditFactory muEditFactory = nullptr;

  MuEdit* MuEdit::create(MuContainer* parent, const char* name, const char* label, int type) {
    PLAT_ASSERT(muEditFactory);
    return MuContainer::adopt(parent, muEditFactory(parent, name, label, type));
  }

  void MuEdit::setNumericFilter() { setFilter(&anyInt); }

  bool MuEdit::NumericFilter::accept(MuEdit*, const char* text) {
    if (!text || !*text) return true;
    // A lone minus passes only if the range has negative values; a lone plus is refused below.
    if (minimum < 0 && text[0] == '-' && !text[1]) return true;
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (!*p) return false;
    // "0" and "+0" pass, while "05" and "-0" do not.
    if (*p == '0' && (p[1] || negative)) return false;
    long long value = 0;
    for (; *p; p++) {
      if (*p < '0' || *p > '9') return false;
      value = value * 10 + (*p - '0');
      // The limit is one above INT_MAX so that "-2147483648" still gets through; stopping here
      // also keeps long digit strings from overflowing value.
      if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return false;
    return value >= minimum && value <= maximum;
  }

  void MuEdit::setPlaceholder(const char* example) {
    // Stored before the hook runs, so an override of placeholderChanged finds the new text.
    placeholder = plat::String(example);
    placeholderChanged();
  }

  plat::DString MuEdit::dumpState() {
    static const char* const names[] = {"Text", "Password", "Multiline"};
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Edit\ntype %s\nvalue %s\n", (type >= 0 && type <= 2) ? names[type] : "",
                   type == Password ? "<hidden>" : escaped(getText()).get());
    if (placeholder.get()) s.appendFormat("placeholder %s\n", escaped(placeholder).get());
    return s;
  }

}
