/*
 * Holds the toolkit-independent part of a button: creation through an installed factory, label
 * changes and the state dump.
 */
#include "lib2/mui/MuButton.h"

#include "lib1/plat/Exception.h"

#include <cstring>

namespace mui {

  MuButtonFactory muButtonFactory = nullptr;

  bool textDiffers(const char* a, const char* b) {
    // Two nulls count as equal; strcmp is reached only with two real texts.
    if (!a || !b) return a != b;
    return strcmp(a, b) != 0;
  }

  MuButton::MuButton(MuContainer* parent, const char* name, const char* label, int type_, int flags)
    : MuElement(parent, name, label), type(type_), buttonFlags(flags | 16) {}

  MuButton* MuButton::create(MuContainer* parent, const char* name, const char* label, int type,
                             int flags, MuSize imageSize) {
    PLAT_ASSERT(muButtonFactory);
    return MuContainer::adopt(parent, muButtonFactory(parent, name, label, type, flags, imageSize));
  }

  void MuButton::setText(const char* text) {
    // An unchanged text never reaches setLabel.
    if (textDiffers(label, text)) setLabel(text);
  }

  plat::DString MuButton::dumpState() {
    static const char* const names[] = {"Text", "Image", "Hyperlink"};
    plat::DString s = MuElement::dumpState();
    // A type outside 0 to 2 prints an empty name, so the table is not read past its end.
    s.appendFormat("element Button\ntype %s\n", (type >= 0 && type <= 2) ? names[type] : "");
    return s;
  }

}
