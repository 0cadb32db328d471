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

  // An owner that died or hangs never answers. A time only spares reading
  // the text, so it is not waited for long; the text is.
  const int timeAnswerMs = 1000;
  const int textAnswerMs = 5000;

  // The owner's text as UTF-8; false when it gave none.
  bool toUtf8(Atom target, int format, int itemCount, const unsigned char* data,
              plat::MBuf<unsigned char>& utf8) {
    if (format != 8 || !data) return false;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (target == XA_STRING) {
      plat::latin1ToUtf8(itemCount, bytes, utf8);
    } else if (!plat::isValidUtf8(bytes, bytes + itemCount)) {
      // The owner promises UTF-8 text; the server is given nothing else.
      plat::String valid = plat::utf8Sanitise(bytes, bytes + itemCount);
      utf8.assign(reinterpret_cast<const unsigned char*>(valid.get()),
                  static_cast<int>(strlen(valid.get())));
    } else {
      utf8.assign(data, itemCount);
    }
    return true;
  }

}

TXClipboardWindow::TXClipboardWindow(Callback* owner_, size_t maxTextBytes)
  : TXWindow(1, 1, nullptr, 0, true), owner(owner_), guardTimer(this), primary(XA_PRIMARY),
    clipboard(atomClipboard()) {
  selectionLimit = maxTextBytes;
  requestSelection();
}

TXClipboardWindow::~TXClipboardWindow() {
  guardTimer.stop();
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

// A round asks each owner for its time, reads the text of each that gave
// none, then takes the newest.
void TXClipboardWindow::requestSelection() {
  if (asked) return;
  roundStart = getServerTime();
  for (Local* s : locals()) {
    s->owner = wanted(s->atom) ? XGetSelectionOwner(toolkitDisplay, s->atom) : None;
    s->step = s->owner != None ? Local::askTime : Local::done;
    s->time = 0;
    s->changed = false;
  }
  next();
}

void TXClipboardWindow::next() {
  for (Local* s : locals()) {
    if (s->step == Local::askTime) return ask(*s, atomTimestamp());
    if (s->step == Local::askText) return ask(*s, atomTargets());
  }
  decide();
}

void TXClipboardWindow::ask(Local& s, Atom target) {
  asked = &s;
  askedTarget = target;
  Atom property = target == atomTimestamp() || target == atomTargets() ? target
                                                                         : atomSelectionString();
  XConvertSelection(toolkitDisplay, s.atom, target, property, xWindow, CurrentTime);
  guardTimer.start(target == atomTimestamp() ? timeAnswerMs : textAnswerMs);
}

void TXClipboardWindow::selectionNotify(XSelectionEvent* event, Atom type, int format,
                                        int itemCount, unsigned char* data) {
  // An answer that comes after its time ran out is not the one waited for.
  if (!asked || event->selection != asked->atom || event->target != askedTarget) return;
  Local& s = *asked;
  asked = nullptr;
  guardTimer.stop();
  // The server's text came, or the owner turned PRIMARY off, meanwhile.
  if (!wanted(s.atom)) {
    vlog.debug("ignoring %s selection taken meanwhile", atomName(s.atom));
    s.owner = None;
    gotText(s, nullptr);
    return;
  }

  if (event->target == atomTimestamp()) {
    gotTime(s, usableTime(type, format, itemCount, data));
  } else if (event->target == atomTargets()) {
    Atom target = XA_STRING;
    if (type == XA_ATOM && format == 32 && data) {
      const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
      for (int i = 0; i < itemCount; i++)
        if (atoms[i] == atomUtf8String()) target = atomUtf8String();
    }
    ask(s, target);
  } else {
    plat::MBuf<unsigned char> utf8(nullptr, 0, true);
    bool got = toUtf8(event->target, format, itemCount, data, utf8);
    if (got) vlog.debug("read %s selection as %s", atomName(s.atom), atomName(event->target));
    gotText(s, got ? &utf8 : nullptr);
  }
}

// A time is one 32-bit INTEGER, and none from after the round began: an
// owner telling a later one would hold back every copy made until then.
Time TXClipboardWindow::usableTime(Atom type, int format, int itemCount,
                                   const unsigned char* data) const {
  if (type != XA_INTEGER || format != 32 || itemCount != 1 || !data) return 0;
  Time t = static_cast<uint32_t>(reinterpret_cast<const unsigned long*>(data)[0]);
  return roundStart == CurrentTime || t <= roundStart ? t : 0;
}

void TXClipboardWindow::gotTime(Local& s, Time time) {
  vlog.debug("%s selection time is %lu", atomName(s.atom), time);
  s.time = time;
  s.step = time ? Local::done : Local::askText;
  // What was read from an owner without a time says nothing of this one.
  if (time) {
    s.readOwner = None;
    s.readText.clear();
  }
  next();
}

void TXClipboardWindow::gotText(Local& s, const plat::MBuf<unsigned char>* utf8) {
  if (s.time) {
    // The newest selection, taken.
    if (utf8) deliver(*utf8);
    endConversation();
    return;
  }
  s.step = Local::done;
  if (utf8) {
    s.changed = s.owner != s.readOwner || *utf8 != s.readText;
    s.readOwner = s.owner;
    s.readText.assign(*utf8);
  }
  next();
}

// A changed text without a time is as new as any: it is taken first, and
// CLIPBOARD, where copies go on purpose, before PRIMARY. Otherwise the
// newest time later than the last one seen wins.
void TXClipboardWindow::decide() {
  Local* latest = nullptr;
  bool timed = false;
  for (Local* s : locals()) {
    if (s->owner == None || !s->time) continue;
    timed = true;
    if (isLater(s->time)) {
      selectionTime = s->time;
      latest = s;
    }
  }
  bool cutBufferLater = useCutBuffer && isLater(cutBufferTime);
  if (cutBufferLater) selectionTime = cutBufferTime;

  if (initial) {
    endConversation();
    return;
  }
  for (Local* s : {&clipboard, &primary}) {
    if (s->changed && wanted(s->atom)) {
      deliver(s->readText);
      endConversation();
      return;
    }
  }
  if (cutBufferLater && deliverCutBuffer()) {
    endConversation();
  } else if (latest) {
    ask(*latest, atomTargets());
  } else {
    if (timed) vlog.debug("selections were old; ignoring");
    endConversation();
  }
}

bool TXClipboardWindow::deliverCutBuffer() {
  int length = 0;
  char* bytes = XFetchBytes(toolkitDisplay, &length);
  bool delivered = false;
  if (bytes && static_cast<size_t>(length) > selectionLimit) {
    vlog.info("Ignoring cut buffer larger than %lu bytes",
              static_cast<unsigned long>(selectionLimit));
  } else if (bytes && length > 0) {
    vlog.debug("using X cut buffer string");
    plat::MBuf<unsigned char> utf8(nullptr, 0, true);
    plat::latin1ToUtf8(length, bytes, utf8);
    deliver(utf8);
    delivered = true;
  }
  if (bytes) XFree(bytes);
  return delivered;
}

void TXClipboardWindow::deliver(const plat::MBuf<unsigned char>& utf8) {
  if (utf8 == text) {
    vlog.debug("filtering out duplicate cut text");
    return;
  }
  text.assign(utf8);
  owner->cutTextChanged(text.length(), reinterpret_cast<const char*>(text.data()));
}

void TXClipboardWindow::endConversation() {
  initial = false;
  asked = nullptr;
  guardTimer.stop();
}

// An owner that died or hangs never answers: the round goes on without it.
bool TXClipboardWindow::timerExpired(plat::Timer*) {
  if (!asked) return false;
  Local& s = *asked;
  asked = nullptr;
  vlog.debug("no answer from the %s selection's owner", atomName(s.atom));
  if (askedTarget == atomTimestamp())
    gotTime(s, 0);
  else
    gotText(s, nullptr);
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
