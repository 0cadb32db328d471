#ifndef LIB2_TX_TXCLIPBOARDWINDOW_H
#define LIB2_TX_TXCLIPBOARDWINDOW_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/Timer.h"
#include "lib2/tx/TXWindow.h"

// A hidden window that follows the local selections for a remote session
// without ever blocking: asked, it fetches whichever of PRIMARY, CLIPBOARD
// (and, when enabled, CUT_BUFFER0) is newer than what it last saw and hands
// the text to its owner; it also publishes the server's text locally.
class TXClipboardWindow : public TXWindow, public plat::Timer::Callback {
public:
  class Callback {
  public:
    virtual bool usePrimary() = 0;
    // UTF-8, not NUL-terminated; never the text delivered last.
    virtual void cutTextChanged(int length, const char* text) = 0;
    virtual ~Callback() {}
  };

  // Local texts over maxTextBytes are not taken at all.
  explicit TXClipboardWindow(Callback* owner, size_t maxTextBytes = WindowProperty::defaultLimit);
  ~TXClipboardWindow() override;

  // Selection None asks for the owner's preferred selection; time 0 first
  // compares the selections' times.
  void requestSelection(Atom selection, Time time);
  void setSelectionText(int length, const char* text);

  void selectionNotify(XSelectionEvent* event, Atom type, int format, int itemCount,
                       unsigned char* data) override;
  bool selectionRequest(Window requestor, Atom selection, Atom property, Atom target) override;
  bool timerExpired(plat::Timer* timer) override;

  Time selectionTime = 0;

private:
  bool timestampStep(XSelectionEvent* event, int format, int itemCount, unsigned char* data);
  bool targetsStep(XSelectionEvent* event, Atom type, int format, int itemCount,
                   unsigned char* data);
  bool textStep(XSelectionEvent* event, int format, int itemCount, unsigned char* data);
  void deliver(int length, const char* text);
  void endConversation();
  bool isLater(Time t) const;
  bool wanted(Atom selection) const;
  Atom preferredSelection() const;

  Callback* owner;
  plat::Timer guardTimer;
  Atom latestSelection = None;
  plat::MBuf<unsigned char> text;
  bool initial = true;
  bool gotTime = false;
};

#endif
