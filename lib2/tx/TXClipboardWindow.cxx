#include "lib2/tx/TXClipboardWindow.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"
#include "lib2/tx/TXUtil.h"

#include <X11/Xatom.h>

#include <cstring>

namespace {

  plat::LogWriter vlog("TXClipboardWindow");

  plat::BoolParameter useCutBuffer("UseCutBuffer", "Use the cut buffer as well as the X selections",
                                   false, true);

  const int guardTimeMs = 5000;

}

TXClipboardWindow::TXClipboardWindow(Callback* owner_, size_t maxTextBytes)
  : TXWindow(1, 1, nullptr, 0, true), owner(owner_), guardTimer(this) {
  selectionLimit = maxTextBytes;
  requestSelection(None, 0);
}

TXClipboardWindow::~TXClipboardWindow() {
  guardTimer.stop();
  text.clear();
}

bool TXClipboardWindow::isLater(Time t) const {
  return t != 0 && (selectionTime == 0 || t > selectionTime);
}

// A selection this window holds has the server's own text, and PRIMARY
// is private unless the owner allows it. Asked again at every reply: the
// server's text may arrive and the owner change its mind meanwhile.
bool TXClipboardWindow::wanted(Atom selection) const {
  if (ownedSelections.count(selection)) return false;
  return selection != XA_PRIMARY || owner->usePrimary();
}

// PRIMARY when the owner prefers it, unless it is not wanted: another
// program may then hold a newer CLIPBOARD.
Atom TXClipboardWindow::preferredSelection() const {
  return wanted(XA_PRIMARY) ? XA_PRIMARY : atomClipboard();
}

void TXClipboardWindow::requestSelection(Atom selection, Time time) {
  if (guardTimer.isRunning()) return;
  bool primary = owner->usePrimary();
  if (selection == None) selection = preferredSelection();
  if (selection != atomClipboard() && !(selection == XA_PRIMARY && primary)) return;

  if (ownedSelections.count(selection)) {
    endConversation();
    return;
  }
  guardTimer.start(guardTimeMs);
  if (time) {
    selectionTime = time;
    XConvertSelection(toolkitDisplay, selection, atomTargets(), atomTargets(), xWindow,
                      CurrentTime);
  } else {
    latestSelection = None;
    gotTime = false;
    XConvertSelection(toolkitDisplay, selection, atomTimestamp(), atomTimestamp(), xWindow, 0);
  }
}

void TXClipboardWindow::selectionNotify(XSelectionEvent* event, Atom type, int format,
                                        int itemCount, unsigned char* data) {
  bool done;
  if (event->target == atomTimestamp())
    done = timestampStep(event, format, itemCount, data);
  else if (event->target == atomTargets())
    done = targetsStep(event, type, format, itemCount, data);
  else if (event->target == atomUtf8String() || event->target == XA_STRING)
    done = textStep(event, format, itemCount, data);
  else
    return;
  if (done) endConversation();
}

bool TXClipboardWindow::timestampStep(XSelectionEvent* event, int format, int itemCount,
                                      unsigned char* data) {
  Atom s = event->selection;
  if (event->property != atomTimestamp()) {
    vlog.debug("no %s selection timestamp", atomName(s));
  } else if (format == 32 && itemCount == 1 && data && wanted(s)) {
    Time t = static_cast<uint32_t>(reinterpret_cast<unsigned long*>(data)[0]);
    bool later = isLater(t);
    vlog.debug("%s selection time is %lu, later %d", atomName(s), t, later ? 1 : 0);
    if (t) gotTime = true;
    if (later) {
      selectionTime = t;
      latestSelection = s;
    }
  }

  if (s == XA_PRIMARY && !ownedSelections.count(atomClipboard())) {
    XConvertSelection(toolkitDisplay, atomClipboard(), atomTimestamp(), atomTimestamp(), xWindow,
                      event->time);
    return false;
  }
  if (s != XA_PRIMARY && s != atomClipboard()) {
    vlog.error("unknown selection %lu", s);
    return false;
  }

  if (initial && gotTime) return true;

  if (useCutBuffer) {
    Time c = cutBufferTime;
    bool later = isLater(c);
    vlog.debug("cut buffer time is %lu, later %d", c, later ? 1 : 0);
    if (later) {
      selectionTime = c;
      int length = 0;
      char* bytes = XFetchBytes(toolkitDisplay, &length);
      if (bytes && static_cast<size_t>(length) > selectionLimit) {
        vlog.info("Ignoring cut buffer larger than %lu bytes",
                  static_cast<unsigned long>(selectionLimit));
      } else if (bytes && length > 0) {
        vlog.debug("using X cut buffer string");
        plat::MBuf<unsigned char> utf8;
        plat::latin1ToUtf8(length, bytes, utf8);
        XFree(bytes);
        deliver(utf8.length(), reinterpret_cast<const char*>(utf8.data()));
        return true;
      }
      if (bytes) XFree(bytes);
    }
  }

  Atom selection = latestSelection;
  if (selection == None) {
    if (gotTime) {
      vlog.debug("selections were old; ignoring");
      return true;
    }
    selection = preferredSelection();
  }
  if (!wanted(selection)) return true;
  XConvertSelection(toolkitDisplay, selection, atomTargets(), atomTargets(), xWindow,
                    CurrentTime);
  return false;
}

bool TXClipboardWindow::targetsStep(XSelectionEvent* event, Atom, int format, int itemCount,
                                    unsigned char* data) {
  Atom target = XA_STRING;
  if (event->property == atomTargets() && format == 32 && data) {
    const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
    for (int i = 0; i < itemCount; i++)
      if (atoms[i] == atomUtf8String()) target = atomUtf8String();
  }
  XConvertSelection(toolkitDisplay, event->selection, target, atomSelectionString(), xWindow,
                    CurrentTime);
  return false;
}

bool TXClipboardWindow::textStep(XSelectionEvent* event, int format, int itemCount,
                                 unsigned char* data) {
  if (event->property != atomSelectionString() || format != 8 || !data) return true;
  // Asked for before the server's text came or the owner turned PRIMARY off.
  if (!wanted(event->selection)) {
    vlog.debug("ignoring %s selection taken meanwhile", atomName(event->selection));
    return true;
  }
  vlog.debug("using %s selection as %s", atomName(event->selection), atomName(event->target));
  const char* bytes = reinterpret_cast<const char*>(data);
  if (event->target == XA_STRING) {
    plat::MBuf<unsigned char> utf8;
    plat::latin1ToUtf8(itemCount, bytes, utf8);
    deliver(utf8.length(), reinterpret_cast<const char*>(utf8.data()));
  } else if (!plat::isValidUtf8(bytes, bytes + itemCount)) {
    // The owner promises UTF-8 text; the server is given nothing else.
    plat::String valid = plat::utf8Sanitise(bytes, bytes + itemCount);
    deliver(static_cast<int>(strlen(valid.get())), valid.get());
  } else {
    deliver(itemCount, bytes);
  }
  return true;
}

void TXClipboardWindow::deliver(int length, const char* bytes) {
  if (length == text.length() && (length == 0 || memcmp(bytes, text.data(), length) == 0)) {
    vlog.debug("filtering out duplicate cut text");
    return;
  }
  text.assign(reinterpret_cast<const unsigned char*>(bytes), length);
  if (initial) return;
  owner->cutTextChanged(length, bytes);
}

void TXClipboardWindow::endConversation() {
  initial = false;
  guardTimer.stop();
}

// An owner that died or hangs never answers, so nothing else would end the
// conversation; the first one ending this way must not leave the next one
// taking the times without sending the text.
bool TXClipboardWindow::timerExpired(plat::Timer*) {
  vlog.debug("no answer from the selection's owner; giving up");
  endConversation();
  return false;
}

void TXClipboardWindow::setSelectionText(int length, const char* bytes) {
  vlog.debug("acquiring primary and clipboard selections");
  text.assign(reinterpret_cast<const unsigned char*>(bytes), length);
  selectionTime = getServerTime();
  storeCutBuffer(length, bytes);
  ownSelection(XA_PRIMARY, selectionTime);
  ownSelection(atomClipboard(), selectionTime);
}

bool TXClipboardWindow::selectionRequest(Window requestor, Atom, Atom property, Atom target) {
  writeSelectionProperty(requestor, property, target, text.length(),
                         reinterpret_cast<const char*>(text.data()));
  return true;
}
