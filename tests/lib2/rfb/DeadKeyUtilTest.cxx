#include "lib2/rfb/DeadKeyUtil.h"

#include "lib2/rfb/Keysyms.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

  const uint32_t deadGrave = 0xFE50, deadAcute = 0xFE51, deadDiaeresis = 0xFE57,
                 deadStroke = 0xFE63, multiKey = 0xFF20, shiftL = 0xFFE1;

  // One composer fed whole key strokes; records what each event gave.
  struct Typist {
    // Press and release; returns what was typed, or {} when the press
    // passed through.
    std::vector<uint32_t> stroke(uint32_t k) {
      std::vector<uint32_t> out;
      passed = !dk.processKey(k, true, &out);
      releaseConsumed = dk.processKey(k, false, &out);
      return out;
    }
    rfb::DeadKeyUtil dk;
    bool passed = false;
    bool releaseConsumed = false;
  };

  typedef std::vector<uint32_t> Keys;

}

TEST(DeadKeyUtil, DeadKeyThenBase) {
  struct Case {
    uint32_t dead, base;
    Keys typed;
  };
  for (const Case& c : std::initializer_list<Case>{
         {deadAcute, 'e', {0xE9}},
         {deadAcute, ' ', {0x27}},  // not the acute accent listed second
         {deadDiaeresis, ' ', {0x22}},
         {deadGrave, 'x', {0x60, 'x'}},
         {deadStroke, 'x', {0, 'x'}},
         {0xFE56, 'B', {0x1001E02}},
         {0xFE57, 'Y', {0x13BE}},
         {0x1000344, 0x7E9, {0x7B6}},
       }) {
    Typist t;
    EXPECT_EQ(Keys{}, t.stroke(c.dead));
    EXPECT_FALSE(t.passed);
    EXPECT_TRUE(t.releaseConsumed);
    EXPECT_EQ(c.typed, t.stroke(c.base)) << std::hex << c.dead << " " << c.base;
    EXPECT_TRUE(t.releaseConsumed);
    // Back to idle: the next key is the caller's.
    EXPECT_EQ(Keys{}, t.stroke('e'));
    EXPECT_TRUE(t.passed);
  }
}

TEST(DeadKeyUtil, MultiKeySequences) {
  Typist t;
  t.stroke(multiKey);
  EXPECT_FALSE(t.passed);
  EXPECT_EQ(Keys{}, t.stroke('\''));
  EXPECT_TRUE(t.releaseConsumed);
  EXPECT_EQ(Keys{0xE9}, t.stroke('e'));

  // A key outside the table cancels: it and its release are consumed.
  t.stroke(multiKey);
  EXPECT_EQ(Keys{}, t.stroke('a'));
  EXPECT_FALSE(t.passed);
  EXPECT_TRUE(t.releaseConsumed);
  t.stroke('a');
  EXPECT_TRUE(t.passed);

  // Multi_key while a dead key waits replaces it through the next key.
  t.stroke(deadGrave);
  t.stroke(multiKey);
  t.stroke('"');
  EXPECT_EQ(Keys{0xFC}, t.stroke('u'));
}

TEST(DeadKeyUtil, ModifiersAndReleasesKeepTheSequence) {
  rfb::DeadKeyUtil dk;
  Keys out;
  EXPECT_TRUE(dk.processKey(multiKey, true, &out));
  EXPECT_FALSE(dk.processKey(shiftL, true, &out));
  EXPECT_FALSE(dk.processKey('x', false, &out));
  EXPECT_TRUE(dk.processKey(0xB4, true, &out));  // acute after Multi_key
  EXPECT_FALSE(dk.processKey(shiftL, false, &out));
  EXPECT_FALSE(dk.processKey(shiftL, true, &out));
  EXPECT_TRUE(dk.processKey(deadGrave, true, &out));  // a newer dead key wins
  EXPECT_TRUE(dk.processKey('E', true, &out));
  EXPECT_EQ(Keys{0xC8}, out);
  EXPECT_FALSE(dk.processKey(shiftL, false, &out));
  EXPECT_TRUE(dk.processKey('E', false, &out));
  EXPECT_FALSE(dk.processKey('E', false, &out));  // swallowed once only
}

TEST(DeadKeyUtil, ComposeAndDecompose) {
  rfb::DeadKeyUtil dk;
  EXPECT_EQ(0u, dk.compose(deadAcute, 'q'));
  uint32_t dead = 0, base = 0;
  EXPECT_TRUE(dk.decompose(0xB4, &dead, &base));
  EXPECT_EQ(deadAcute, dead);
  EXPECT_EQ(uint32_t(' '), base);
  EXPECT_TRUE(dk.decompose(0x7BA, &dead, &base));
  EXPECT_EQ(0x1000344u, dead);
  EXPECT_EQ(0x7F5u, base);
  EXPECT_FALSE(dk.decompose('e', &dead, &base));

  // Every composed keysym decomposes into a pair that composes it, but
  // for the two spacing accents shadowed by an earlier entry.
  int entries = 0;
  for (uint32_t d = 0xFE50; d <= 0x1000344; d = d == 0xFE63 ? 0x1000344 : d + 1) {
    for (uint32_t b = 0x20; b <= 0x7FF; b++) {
      uint32_t c = dk.compose(d, b);
      if (!c) continue;
      entries++;
      ASSERT_TRUE(dk.decompose(c, &dead, &base));
      EXPECT_EQ(d, dead);
      EXPECT_EQ(b, base);
    }
  }
  EXPECT_EQ(216, entries);
  EXPECT_TRUE(rfb::isDeadKeysym(0xFE5D));
  EXPECT_FALSE(rfb::isDeadKeysym(0xFE64));
}
