#ifndef LIB2_TX_WINDOWMANAGER_H
#define LIB2_TX_WINDOWMANAGER_H

// What the toolkit asks of the window manager.

#include "lib2/rfb/Rect.h"

#include <X11/Xlib.h>

// The check window of a running EWMH window manager, else 0.
Window wmIsRunning();
// An EWMH window manager runs, or some client redirects the root window.
bool wmPresent();
bool wmSupports(Atom atom);
// The work area of the current desktop, else the whole screen.
rfb::Rect getWorkArea();

#endif
