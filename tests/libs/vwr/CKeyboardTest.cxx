/*
 * Feeds key presses and releases to vwr::CKeyboard and compares what reaches an InputRecorder. A
 * release carries only a keycode, so the keyboard keeps a table of held keycodes with the keysym
 * sent for each. That table decides which keysym is released, which keys are let go on focus loss
 * and whether a modifier is held.
 */
#include "libs/vwr/CKeyboard.h"

#include "tests/support/InputRecorder.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

  typedef zortest::InputRecorder::Key Key;
  typedef std::vector<Key> Keys;

  const uint32_t shiftL = 0xFFE1, f1 = 0xFFBE;

}

TEST(CKeyboard, ReleaseSendsTheKeysymOfThePress) {
  zortest::InputRecorder out;
  vwr::CKeyboard kbd(&out);
  kbd.keyEvent('a', 50, true);
  kbd.keyEvent(shiftL, 62, true);
  // Shift went down after the key, yet the release must still be of 'a', or the receiver would
  // keep 'a' pressed.
  kbd.keyRelease(50);
  EXPECT_EQ((Keys{{'a', true}, {shiftL, true}, {'a', false}}), out.keys);

  // A repeat press with another keysym releases the old one first; one
  // with the same keysym (auto-repeat) is passed on again.
  out.keys.clear();
  kbd.keyEvent('a', 50, true);
  kbd.keyEvent('a', 50, true);
  kbd.keyEvent('A', 50, true);
  kbd.keyRelease(50);
  kbd.keyRelease(50);  // no longer held
  kbd.keyRelease(99);  // never pressed
  EXPECT_EQ((Keys{{'a', true}, {'a', true}, {'a', false}, {'A', true}, {'A', false}}),
            out.keys);
}

TEST(CKeyboard, FocusLossReleasesHeldKeysInKeycodeOrder) {
  zortest::InputRecorder out;
  vwr::CKeyboard kbd(&out);
  EXPECT_FALSE(kbd.isModifierHeld());
  // Pressed as keycode 64, then 23, but released as 23, then 64: the order follows the keycode,
  // not the time of the press.
  kbd.keyEvent(shiftL, 64, true);
  kbd.keyEvent(0xFF09, 23, true);
  EXPECT_TRUE(kbd.isModifierHeld());
  out.keys.clear();
  kbd.releaseAllKeys();
  EXPECT_EQ((Keys{{0xFF09, false}, {shiftL, false}}), out.keys);
  EXPECT_FALSE(kbd.isModifierHeld());
  // Nothing is held any more, so the recorder stays at two events.
  kbd.releaseAllKeys();
  EXPECT_EQ(2u, out.keys.size());

  // Without a target the table still follows the keys.
  vwr::CKeyboard detached(nullptr);
  detached.keyEvent(shiftL, 50, true);
  EXPECT_TRUE(detached.isModifierHeld());
  detached.setTarget(&out);
  detached.releaseAllKeys();
  EXPECT_EQ((Key{shiftL, false}), out.keys.back());
}

TEST(CKeyboard, CharacterKeysNeverReachTheLog) {
  zortest::InputRecorder out;
  vwr::CKeyboard kbd(&out);
  zortest::LogCapture log("CKeyboard", false, 110);
  kbd.keyEvent('s', 39, true);
  kbd.keyEvent('S', 39, true);
  kbd.keyRelease(39);
  kbd.keyEvent(0xE9, 0x2F, true);
  kbd.keyEvent(f1, 67, true);
  kbd.keyRelease(67);
  kbd.keyEvent(0xFF0D, 36, true);
  // The keycode is as telling as the keysym, so both are searched for.
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("0x73")) << line;
    EXPECT_EQ(std::string::npos, line.find("0x53")) << line;
    EXPECT_EQ(std::string::npos, line.find("0xe9")) << line;
    EXPECT_EQ(std::string::npos, line.find("0x27")) << line;  // keycode 39
    EXPECT_EQ(std::string::npos, line.find("0x2f")) << line;
  }
  EXPECT_EQ(1, log.count("keysym 0xffbe keycode 0x43 down 1"));
  EXPECT_EQ(1, log.count("keysym 0xffbe keycode 0x43 down 0"));
  EXPECT_EQ(1, log.count("character key release"));
  // The seven calls above give eight lines; an exact total shows up an unexpected extra line.
  EXPECT_EQ(8u, log.lines().size());
}
