#ifndef LIBS_RFB_INPUTFILTER_H
#define LIBS_RFB_INPUTFILTER_H

#include "libs/rfb/InputHandler.h"

namespace rfb {

  // A link of the chain of input handlers: passes every event on unchanged
  // unless a subclass filters it.
  class InputFilter : public InputHandler {
  public:
    explicit InputFilter(InputHandler* next = nullptr) : next(next) {}

    void keyEvent(uint32_t keysym, bool down) override { forwardKeyEvent(keysym, down); }
    void pointerEvent(const Point& pos, int buttonMask, bool relative) override {
      forwardPointerEvent(pos, buttonMask, relative);
    }
    void clientCutText(int length, const char* text) override { forwardClientCutText(length, text); }

    void forwardKeyEvent(uint32_t keysym, bool down) {
      if (next) next->keyEvent(keysym, down);
    }
    void forwardPointerEvent(const Point& pos, int buttonMask, bool relative) {
      if (next) next->pointerEvent(pos, buttonMask, relative);
    }
    void forwardClientCutText(int length, const char* text) {
      if (next) next->clientCutText(length, text);
    }

    // Not owned; null ends the chain.
    InputHandler* next;
  };

}

#endif
