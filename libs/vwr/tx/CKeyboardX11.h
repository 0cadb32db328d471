#ifndef LIBS_VWR_TX_CKEYBOARDX11_H
#define LIBS_VWR_TX_CKEYBOARDX11_H

#include "libs/vwr/CKeyboard.h"

#include <X11/Xlib.h>

namespace vwr {

  // The keyboard of a desktop window on the toolkit's display: looks key
  // presses up (through an input method for dead keys when
  // InterpretDeadKeys is on), fixes keysyms the server would not know and
  // feeds the held-key table.
  class CKeyboardX11 : public CKeyboard {
  public:
    // window: the desktop's framebuffer window, which gets the focus.
    CKeyboardX11(rfb::InputHandler* target, Window window);
    ~CKeyboardX11() override;

    // A KeyPress of the window. Releases go to keyRelease with the keycode.
    void translateKey(XKeyEvent* event);

    bool hasInputContext() const { return ic != nullptr; }

  private:
    void openInputMethod(Window window);
    uint32_t fixSunKey(uint32_t keysym, XKeyEvent* event);

    XIM im = nullptr;
    XIC ic = nullptr;
  };

}

#endif
