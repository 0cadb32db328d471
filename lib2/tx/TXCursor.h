#ifndef LIB2_TX_TXCURSOR_H
#define LIB2_TX_TXCURSOR_H

#include <X11/Xlib.h>

namespace rfb { class Cursor; }

namespace tx {

  // An X cursor made from a cursor shape: a two-colour pixmap cursor when
  // the shape allows it, else an ARGB cursor through the X cursor library
  // when that is installed and the display supports it.
  class TXCursor {
  public:
    // A null shape gives no X cursor; other shapes must take the
    // two-colour path.
    explicit TXCursor(const rfb::Cursor* shape = nullptr);
    virtual ~TXCursor();
    TXCursor(const TXCursor&) = delete;
    TXCursor& operator=(const TXCursor&) = delete;

    // False keeps the old cursor: the caller draws the shape itself.
    bool createCursor(const rfb::Cursor* shape);
    void defineOn(Window window);

    Cursor xCursor = 0;
  };

  // All four cursor-library functions are bound and the display can show
  // ARGB cursors.
  bool xcursorSupportsArgb(Display* display);

}

#endif
