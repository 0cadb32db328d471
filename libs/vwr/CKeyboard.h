#ifndef LIBS_VWR_CKEYBOARD_H
#define LIBS_VWR_CKEYBOARD_H

#include "libs/rfb/InputHandler.h"

#include <cstdint>
#include <map>

namespace vwr {

  // Whether the key types a character. Such keysyms (and their keycodes)
  // stay out of every log: they may spell a password typed into the remote
  // desktop. Modifiers, function keys and the like may be logged.
  bool keysymTypesCharacter(uint32_t keysym);

  // The keys held down in one desktop window, with the keysym each press
  // sent, so that a release always matches its press even when the
  // modifiers changed in between, and so that focus loss can release them.
  class CKeyboard {
  public:
    // target: where key events go (not owned); null drops them.
    explicit CKeyboard(rfb::InputHandler* target);
    virtual ~CKeyboard();
    CKeyboard(const CKeyboard&) = delete;
    CKeyboard& operator=(const CKeyboard&) = delete;

    void setTarget(rfb::InputHandler* newTarget) { target = newTarget; }

    // A press of a held keycode with another keysym releases the old
    // keysym first.
    void keyEvent(uint32_t keysym, int keycode, bool down);
    // Releases the keysym the keycode was pressed with; nothing when the
    // keycode is not held.
    void keyRelease(int keycode);
    // In ascending keycode order.
    void releaseAllKeys();
    bool isModifierHeld() const;

  protected:
    rfb::InputHandler* target;

  private:
    // replaced: the release of a keysym a new press of its keycode replaces.
    void send(uint32_t keysym, int keycode, bool down, bool replaced);

    std::map<int, uint32_t> held;
  };

}

#endif
