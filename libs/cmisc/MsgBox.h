#ifndef LIBS_CMISC_MSGBOX_H
#define LIBS_CMISC_MSGBOX_H

namespace cmisc {

  // A session's message boxes: shown at once, answered later through the
  // callback, never from inside show.
  class MsgBox {
  public:
    // One shown box, owned by whoever showed it; deleting it closes the
    // box without an answer.
    class Dialog {
    public:
      virtual ~Dialog() {}
    };

    class Callback {
    public:
      // yes: the box ended with Ok or Yes.
      virtual void msgBoxDone(bool yes) = 0;
      virtual ~Callback() {}
    };

    // flags as a mui::MuMessageBox's; title may be null.
    virtual Dialog* show(Callback* callback, const char* text, int flags, const char* title) = 0;
    virtual ~MsgBox() {}
  };

}

#endif
