#ifndef LIB2_TX_TXCLIPBOARDWINDOW_H
#define LIB2_TX_TXCLIPBOARDWINDOW_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/Timer.h"
#include "lib2/tx/TXEventHandler.h"
#include "lib2/tx/TXWindow.h"

#include <array>

// A hidden window that follows the local selections for a remote session
// without ever blocking: asked, it fetches whichever of PRIMARY, CLIPBOARD
// (and, when enabled, CUT_BUFFER0) is newer than what it last saw and hands
// the text to its owner; it also publishes the server's text locally. An
// owner that tells no usable time is read every time instead: its text is
// new when it or its owner is not the one last read. The X server tells
// when each selection changes hands, which dates those texts among the
// others and ends the wait for an owner that went.
class TXClipboardWindow : public TXWindow, public TXEventHandler, public plat::Timer::Callback {
public:
  class Callback {
  public:
    virtual bool usePrimary() = 0;
    // UTF-8, not NUL-terminated; never the text the server holds already.
    virtual void cutTextChanged(int length, const char* text) = 0;
    virtual ~Callback() {}
  };

  // Local texts over maxTextBytes are not taken at all.
  explicit TXClipboardWindow(Callback* owner, size_t maxTextBytes = WindowProperty::defaultLimit);
  ~TXClipboardWindow() override;

  // Looks at the local selections; asked while it is doing so, it looks
  // again once done. The first time it only notes what they hold.
  void requestSelection();
  // The server's text, published locally.
  void setSelectionText(int length, const char* text);
  // The server's text while it is not published: only local texts newer
  // than it and other than it are sent.
  void serverTextArrived(int length, const char* text);

  void selectionNotify(XSelectionEvent* event, Atom type, int format, int itemCount,
                       unsigned char* data) override;
  bool selectionRequest(Window requestor, Atom selection, Atom property, Atom target) override;
  void handleEvent(TXWindow* window, XEvent* event) override;
  bool timerExpired(plat::Timer* timer) override;

  Time selectionTime = 0;

private:
  // One local selection: what its owner tells in the current round, when
  // it last changed hands, and what was read from it when it last told no
  // time.
  struct Local {
    explicit Local(Atom atom) : atom(atom) {}
    enum Step { askTime, askText, done };
    Atom atom;
    Window owner = None;  // None: not looked at in this round
    Step step = done;
    Time time = 0;        // 0: none usable
    bool changed = false;
    Time rank = 0;        // a changed text's age; 0: as new as any
    Time handedOver = 0;  // 0: not since the window began watching
    Window readOwner = None;
    Time readHandedOver = 0;
    plat::MBuf<unsigned char> readText{nullptr, 0, true};
  };
  std::array<Local*, 2> locals() { return {&primary, &clipboard}; }
  Local* localFor(Atom selection);

  void next();
  void ask(Local& s, Atom target);
  void answered(Local& s, Atom target, const plat::MBuf<unsigned char>* utf8, Time time);
  void gotTime(Local& s, Time time);
  void gotText(Local& s, const plat::MBuf<unsigned char>* utf8);
  void decide();
  bool deliverCutBuffer();
  Time usableTime(const Local& s, Atom type, int format, int itemCount,
                  const unsigned char* data) const;
  void deliver(const plat::MBuf<unsigned char>& utf8);
  void endConversation();
  bool wanted(Atom selection) const;

  Callback* owner;
  plat::Timer guardTimer;
  Local primary, clipboard;
  Local* asked = nullptr;
  Atom askedTarget = None;
  Time roundStart = 0;
  // Served to local programs while the window owns a selection.
  plat::MBuf<unsigned char> text{nullptr, 0, true};
  // What the server holds as far as the window knows.
  plat::MBuf<unsigned char> serverHolds{nullptr, 0, true};
  bool initial = true;
  bool askedAgain = false;
  // The server's text came, unpublished, during the current round.
  bool overtaken = false;
  // The X server's event telling a selection changed hands; -1: none.
  int handOverEvent = -1;
  Time watchStart = 0;
};

#endif
