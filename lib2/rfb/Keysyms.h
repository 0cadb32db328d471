#ifndef LIB2_RFB_KEYSYMS_H
#define LIB2_RFB_KEYSYMS_H

#include <cstdint>

// Conversions between X11 keysyms, the key values of the protocol, and
// Unicode code points. Legacy keysyms (0x100..0xFFFF) map through a fixed
// table; 0x1000000 | code point is the Unicode form of any character.
namespace rfb {

  // Shift, Control, Lock, Meta, Alt, Super and Hyper keys, Mode_switch,
  // Num_Lock and the ISO lock, latch and group keys.
  bool isModifierKeysym(uint32_t keysym);
  bool isKeypadKeysym(uint32_t keysym);

  // 0 when the code point has no keysym (control characters other than
  // backspace, tab, line feed, escape and delete; C1 controls; above U+10FFFF).
  uint32_t ucs2keysym(uint32_t ucs);
  // 0 when the keysym types no character. Keypad and right-hand aliases
  // type what their canonical keys type (KP_Enter gives a line feed).
  uint32_t keysym2ucs(uint32_t keysym);

  // The Latin-1 or legacy keysym of a Unicode keysym when one exists.
  uint32_t normaliseKeysym(uint32_t keysym);
  // Folds keypad and right-hand keys to the keys they stand for, so that
  // comparisons treat KP_Enter as Return and Shift_R as Shift_L.
  uint32_t canonicalKeysym(uint32_t keysym);
  // The other side of an alias pair, or 0.
  uint32_t aliasKeysym(uint32_t keysym);

  // A single character names its keysym; "F1".."F19" name function keys.
  // 0 when the UTF-8 text names no key.
  uint32_t keysymFromName(const char* name);

}

#endif
