/*
 * Remembers which keysym each held keycode sent and forwards presses and releases to the target.
 * keyRelease and releaseAllKeys look up that keysym and go through keyEvent, which updates held
 * before send logs and forwards the event.
 */
#include "libs/vwr/CKeyboard.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/Keysyms.h"

namespace vwr {

  static plat::LogWriter vlog("CKeyboard");

  bool keysymTypesCharacter(uint32_t keysym) { return rfb::keysym2ucs(keysym) != 0; }

  CKeyboard::CKeyboard(rfb::InputHandler* target) : target(target) {}

  CKeyboard::~CKeyboard() {}

  void CKeyboard::keyEvent(uint32_t keysym, int keycode, bool down) {
    if (down) {
      auto it = held.find(keycode);
      // If a keycode sent 0x61 and is pressed again as 0x41, the release of 0x61 goes out first;
      // otherwise the target would keep 0x61 down. A repeat with the same keysym only sends
      // another press.
      if (it != held.end() && it->second != keysym) send(it->second, keycode, false, true);
      held[keycode] = keysym;
    } else {
      held.erase(keycode);
    }
    send(keysym, keycode, down, false);
  }

  void CKeyboard::keyRelease(int keycode) {
    auto it = held.find(keycode);
    if (it != held.end()) keyEvent(it->second, keycode, false);
  }

  void CKeyboard::releaseAllKeys() {
    // keyEvent erases the entry, which ends the loop and invalidates the iterator, so begin is
    // fetched anew each time.
    while (!held.empty()) {
      auto first = held.begin();
      keyEvent(first->second, first->first, false);
    }
  }

  bool CKeyboard::isModifierHeld() const {
    for (const auto& key : held)
      if (rfb::isModifierKeysym(key.second)) return true;
    return false;
  }

  // Only the log hides character keys; the target gets the real keysym either way.
  void CKeyboard::send(uint32_t keysym, int keycode, bool down, bool replaced) {
    // The keycode of a character key would give its keysym away too.
    bool special = !keysymTypesCharacter(keysym);
    if (replaced && special)
      vlog.verbose("keysym 0x%x keycode 0x%x release", keysym, keycode);
    else if (replaced)
      vlog.verbose("character key release, %d keys held", int(held.size()));
    else if (special)
      vlog.verbose("keysym 0x%x keycode 0x%x down %d", keysym, keycode, down ? 1 : 0);
    else
      vlog.verbose("character key down %d, %d keys held", down ? 1 : 0, int(held.size()));
    if (target) target->keyEvent(keysym, down);
  }

}
