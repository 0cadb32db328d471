/*
 * Holds the process's stack in one unowned pointer; setStack doesn't delete the former one.
 */
#include "lib2/ui/PopupNotification.h"

namespace {

  ui::PopupNotification::Stack* installed = nullptr;

}

namespace ui {

  void PopupNotification::setStack(Stack* s) { installed = s; }

  PopupNotification::Stack* PopupNotification::stack() { return installed; }

}
