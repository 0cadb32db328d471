/*
 * Checks the mapping between Unicode characters and keysyms in both directions, the reduction of
 * equivalent keysyms to one form, key ranges and lookup by name. Most tests run tables of inputs
 * and expected outputs through one function, where 0 stands for no result. A sweep over the legacy
 * range then ties the two directions together.
 */
#include "lib2/rfb/Keysyms.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

  struct Case {
    uint32_t in;
    uint32_t out;
  };

  void expectAll(uint32_t (*fn)(uint32_t), std::initializer_list<Case> cases) {
    for (const Case& c : cases)
      EXPECT_EQ(c.out, fn(c.in)) << std::hex << "input 0x" << c.in;
  }

}

TEST(Keysyms, UnicodeToKeysym) {
  // A character without a legacy keysym gets 0x1000000 plus its code, as 0x1E02 does.
  expectAll(rfb::ucs2keysym, {
    {0x41, 0x41}, {0xE9, 0xE9}, {0x3B1, 0x7E1}, {0x104, 0x1A1}, {0x20AC, 0x20AC},
    {0x1E02, 0x1001E02}, {0x0A, 0xFF0D}, {0x7F, 0xFFFF}, {0x08, 0xFF08}, {0x0D, 0},
    {0x85, 0}, {0x00, 0}, {0x110000, 0}, {0xFFFFFFFF, 0},
    // Entries changed from the published definitions.
    {0x22A5, 0xBC2}, {0x22A4, 0xBCE}, {0x2030, 0x1002030}, {0x25CB, 0xACE},
    // Korean keysyms and the highest legacy entries.
    {0x3131, 0xEA1}, {0x11A8, 0xED4}, {0x11F9, 0xEFA}, {0x20A9, 0xEFF},
    {0x152, 0x13BC}, {0x178, 0x13BE}, {0x20A0, 0x10020A0},
  });
}

TEST(Keysyms, KeysymToUnicode) {
  expectAll(rfb::keysym2ucs, {
    {0xFF0D, 0x0A}, {0xFF8D, 0x0A}, {0xFFB5, 0x35}, {0xFF09, 0x09}, {0xFF80, 0x20},
    {0x1000041, 0x41}, {0x1000100, 0x100}, {0x1001E02, 0x1E02}, {0x7E1, 0x3B1},
    {0xFFBE, 0}, {0xFFE1, 0}, {0x7F, 0}, {0x09, 0}, {0x1110000, 0}, {0x1000001, 0},
    {0x6AD, 0}, {0x20A0, 0}, {0xEFF, 0x20A9},
  });
}

TEST(Keysyms, NormalAndCanonicalForms) {
  // Here keysyms in the 0x1000000 form return to the legacy value where there is one, so 0x1000104
  // becomes 0x1A1.
  expectAll(rfb::normaliseKeysym, {
    {0x10000E9, 0xE9}, {0x1000104, 0x1A1}, {0x100000A, 0xFF0D}, {0x1001E02, 0x1001E02},
    {0x1110000, 0}, {0xFFE2, 0xFFE2},
  });
  // Keypad keys fold into their main-keyboard twins and right-hand modifiers into the left-hand
  // ones.
  expectAll(rfb::canonicalKeysym, {
    {0xFFE2, 0xFFE1}, {0xFFB0, 0x30}, {0x1000030, 0x30}, {0xFF7E, 0xFE03}, {0x41, 0x41},
    {0xFF94, 0xFFC1}, {0xFF9F, 0xFFFF}, {0xFFAF, 0x2F},
  });
  expectAll(rfb::aliasKeysym, {{0xFF8D, 0xFF0D}, {0xFF0D, 0xFF8D}, {0x30, 0xFFB0}, {0x41, 0}});
}

TEST(Keysyms, EveryTableEntryRoundTrips) {
  // Each legacy keysym with a character comes back from its character, so
  // no code point is listed twice.
  int legacy = 0;
  for (uint32_t k = 0x100; k <= 0xFFFF; k++) {
    uint32_t ucs = rfb::keysym2ucs(k);
    // Keypad keys share characters with main keys: 0xFFB5 gives '5', which maps back to 0x35, so
    // such aliases are left out.
    if (!ucs || rfb::canonicalKeysym(k) != k) continue;
    EXPECT_EQ(k, rfb::ucs2keysym(ucs)) << std::hex << k;
    legacy++;
  }
  // The exact count catches lost entries, which the loop would skip silently.
  EXPECT_EQ(748, legacy);
}

TEST(Keysyms, ModifierAndKeypadRanges) {
  for (uint32_t k : {0xFFE1u, 0xFFEFu, 0xFF7Eu, 0xFF7Fu, 0xFE01u, 0xFE0Fu})
    EXPECT_TRUE(rfb::isModifierKeysym(k)) << std::hex << k;
  for (uint32_t k : {0xFFE0u, 0xFFF0u, 0xFE00u, 0xFE10u, 0xFE20u, 0x61u})
    EXPECT_FALSE(rfb::isModifierKeysym(k)) << std::hex << k;
  EXPECT_TRUE(rfb::isKeypadKeysym(0xFF80));
  EXPECT_TRUE(rfb::isKeypadKeysym(0xFFBD));
  EXPECT_FALSE(rfb::isKeypadKeysym(0xFFBE));
}

TEST(Keysyms, FromName) {
  struct NameCase {
    const char* name;
    uint32_t keysym;
  };
  // Numbers 1 to 19 follow 'F', so F19 is 0xFFBE + 18 = 0xFFD0. A space before the number and text
  // after it are ignored. Other names must be exactly one complete UTF-8 character.
  for (const NameCase& c : std::initializer_list<NameCase>{
         {"F1", 0xFFBE}, {"F19", 0xFFD0}, {"F20", 0}, {"F0", 0}, {"F-1", 0},
         {"F 5", 0xFFC2}, {"F5x", 0xFFC2}, {"F99999999999999999999", 0}, {"F", 0x46},
         {"\xC3\xA9", 0xE9}, {"\xE2\x82\xAC", 0x20AC}, {"\xCE\xB1", 0x7E1}, {"ab", 0},
         {"", 0}, {"\xC3", 0}, {"\xFF", 0}, {"\xC3\xA9\xC3\xA9", 0}, {"\xC3x", 0}}) {
    EXPECT_EQ(c.keysym, rfb::keysymFromName(c.name)) << c.name;
  }
  EXPECT_EQ(0u, rfb::keysymFromName(nullptr));
}
