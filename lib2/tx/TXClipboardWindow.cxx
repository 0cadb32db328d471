#include "lib2/tx/TXClipboardWindow.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Utf8.h"
#include "lib2/tx/TXUtil.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstring>

namespace {

  plat::LogWriter vlog("TXClipboardWindow");

  Atom atomSpare() {
    static Atom atom = XInternAtom(toolkitDisplay, "_ZOR_SELECTION_SPARE", False);
    return atom;
  }

  plat::BoolParameter useCutBuffer("UseCutBuffer", "Use the cut buffer as well as the X selections",
                                   false, true);

  // An owner that died or hangs never answers. A time only spares reading
  // the text, and the targets are a list at hand, so neither is waited for
  // long; the text, which may take making, is.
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
  int errorBase;
  if (XFixesQueryExtension(toolkitDisplay, &handOverEvent, &errorBase)) {
    for (Local* s : locals())
      XFixesSelectSelectionInput(toolkitDisplay, xWindow, s->atom,
                                 XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  } else {
    handOverEvent = -1;
  }
  watchStart = getServerTime();
  setEventHandler(this);
  requestSelection();
}

TXClipboardWindow::~TXClipboardWindow() {
  guardTimer.stop();
}

// A selection this window holds has the server's own text, and PRIMARY
// is private unless the owner allows it. Asked again at every reply: the
// server's text may arrive and the owner change its mind meanwhile.
bool TXClipboardWindow::wanted(Atom selection) const {
  if (ownedSelections.count(selection)) return false;
  return selection != XA_PRIMARY || owner->usePrimary();
}

TXClipboardWindow::Local* TXClipboardWindow::localFor(Atom selection) {
  for (Local* s : locals())
    if (s->atom == selection) return s;
  return nullptr;
}

// A round asks each owner for its time, reads the text of each that gave
// none, then takes the newest. Asked meanwhile, the user may have copied
// after the round looked: it looks again once done.
void TXClipboardWindow::requestSelection() {
  if (asked) {
    askedAgain = true;
    return;
  }
  roundStart = getServerTime();
  overtaken = false;
  for (Local* s : locals()) {
    s->owner = wanted(s->atom) ? XGetSelectionOwner(toolkitDisplay, s->atom) : None;
    s->step = s->owner != None ? Local::askTime : Local::done;
    s->time = 0;
    s->changed = false;
    s->rank = 0;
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
  // The parts of a large text still come to the property it was asked on,
  // and are drained there: an answer written to it would be taken for one.
  if (property == incrProperty) property = atomSpare();
  XConvertSelection(toolkitDisplay, s.atom, target, property, xWindow, CurrentTime);
  bool quick = target == atomTimestamp() || target == atomTargets();
  guardTimer.start(quick ? timeAnswerMs : textAnswerMs);
}

void TXClipboardWindow::selectionNotify(XSelectionEvent* event, Atom type, int format,
                                        int itemCount, unsigned char* data) {
  // An answer that comes after its time ran out is not the one waited for.
  if (!asked || event->selection != asked->atom || event->target != askedTarget) return;
  Local& s = *asked;
  asked = nullptr;
  guardTimer.stop();
  if (event->target == atomTargets() && wanted(s.atom)) {
    Atom target = XA_STRING;
    if (type == XA_ATOM && format == 32 && data) {
      const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
      for (int i = 0; i < itemCount; i++)
        if (atoms[i] == atomUtf8String()) target = atomUtf8String();
    }
    ask(s, target);
    return;
  }
  if (event->target == atomTimestamp()) {
    answered(s, event->target, nullptr, usableTime(s, type, format, itemCount, data));
    return;
  }
  plat::MBuf<unsigned char> utf8(nullptr, 0, true);
  bool got = toUtf8(event->target, format, itemCount, data, utf8);
  if (got) vlog.debug("read %s selection as %s", atomName(s.atom), atomName(event->target));
  answered(s, event->target, got ? &utf8 : nullptr, 0);
}

// What the owner asked for target gave; no text and no time when it gave
// nothing in time.
void TXClipboardWindow::answered(Local& s, Atom target, const plat::MBuf<unsigned char>* utf8,
                                 Time time) {
  // The server's text came, or the owner turned PRIMARY off, meanwhile.
  if (!wanted(s.atom)) {
    vlog.debug("ignoring %s selection taken meanwhile", atomName(s.atom));
    s.owner = None;
    gotText(s, nullptr);
  } else if (target == atomTimestamp()) {
    gotTime(s, time);
  } else {
    gotText(s, target == atomTargets() ? nullptr : utf8);
  }
}

// A time is one 32-bit INTEGER, and none from after the owner took the
// selection, as far as the X server told, nor after the round began: an
// owner telling a later one would hold back every copy made until then.
Time TXClipboardWindow::usableTime(const Local& s, Atom type, int format, int itemCount,
                                   const unsigned char* data) const {
  if (type != XA_INTEGER || format != 32 || itemCount != 1 || !data) return 0;
  Time t = static_cast<uint32_t>(reinterpret_cast<const unsigned long*>(data)[0]);
  Time bound = handOverEvent < 0 ? roundStart : s.handedOver ? s.handedOver : watchStart;
  return bound == CurrentTime || t <= bound ? t : 0;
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

// A text read from a new owner is as old as its handing over, when the X
// server told it; one its owner changed in place is as new as any.
void TXClipboardWindow::gotText(Local& s, const plat::MBuf<unsigned char>* utf8) {
  if (s.time) {
    // The newest selection, taken, unless the server's text came since.
    if (utf8 && !overtaken) deliver(*utf8);
    endConversation();
    return;
  }
  s.step = Local::done;
  if (utf8) {
    bool newOwner = s.owner != s.readOwner || s.handedOver != s.readHandedOver;
    s.changed = newOwner || *utf8 != s.readText;
    // None told: handed over before the window watched, older than
    // anything since.
    if (newOwner && handOverEvent >= 0) s.rank = std::max<Time>(s.handedOver, 1);
    s.readOwner = s.owner;
    s.readHandedOver = s.handedOver;
    s.readText.assign(*utf8);
  }
  next();
}

// The newest text later than the last one seen wins, CLIPBOARD, where
// copies go on purpose, on a tie or when both are as new as any.
void TXClipboardWindow::decide() {
  Local* latest = nullptr;
  Local* ageless = nullptr;
  Time newest = selectionTime;
  bool timed = false;
  for (Local* s : {&clipboard, &primary}) {
    if (s->owner == None || !wanted(s->atom)) continue;
    timed = timed || s->time;
    Time t = s->time ? s->time : s->changed ? s->rank : 0;
    if (!s->time && s->changed && !t) {
      if (!ageless) ageless = s;
    } else if (t && (newest == 0 || t > newest)) {
      newest = t;
      latest = s;
    }
  }
  bool cutBufferLater = useCutBuffer && cutBufferTime && (newest == 0 || cutBufferTime > newest);
  selectionTime = cutBufferLater ? cutBufferTime : newest;

  if (initial) {
    endConversation();
    return;
  }
  if (ageless) {
    deliver(ageless->readText);
    endConversation();
  } else if (cutBufferLater && deliverCutBuffer()) {
    endConversation();
  } else if (latest && latest->time) {
    ask(*latest, atomTargets());
  } else if (latest) {
    deliver(latest->readText);
    endConversation();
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
  if (utf8 == serverHolds) {
    vlog.debug("filtering out duplicate cut text");
    return;
  }
  serverHolds.assign(utf8);
  text.assign(utf8);
  owner->cutTextChanged(text.length(), reinterpret_cast<const char*>(text.data()));
}

void TXClipboardWindow::endConversation() {
  initial = false;
  asked = nullptr;
  guardTimer.stop();
  if (askedAgain) {
    askedAgain = false;
    requestSelection();
  }
}

// An owner that died or hangs never answers: the round goes on without it.
bool TXClipboardWindow::timerExpired(plat::Timer*) {
  if (!asked) return false;
  Local& s = *asked;
  asked = nullptr;
  vlog.debug("no answer from the %s selection's owner", atomName(s.atom));
  answered(s, askedTarget, nullptr, 0);
  return false;
}

// The X server tells when a selection changes hands or its owner goes. An
// owner that went, or was replaced while asked, will not answer, or its
// answer is no longer the selection's: the round goes on without it, and a
// new owner is looked at next time.
void TXClipboardWindow::handleEvent(TXWindow*, XEvent* event) {
  if (handOverEvent < 0 || event->type != handOverEvent + XFixesSelectionNotify) return;
  const XFixesSelectionNotifyEvent* e = reinterpret_cast<XFixesSelectionNotifyEvent*>(event);
  Local* s = localFor(e->selection);
  if (!s) return;
  if (e->subtype == XFixesSetSelectionOwnerNotify) s->handedOver = e->selection_timestamp;
  bool looking = asked == s || s->step != Local::done;
  if (!looking || e->owner == s->owner) return;
  vlog.debug("%s selection changed hands while looked at", atomName(s->atom));
  s->owner = None;
  s->step = Local::done;
  if (asked != s) return;
  asked = nullptr;
  guardTimer.stop();
  gotText(*s, nullptr);
}

void TXClipboardWindow::setSelectionText(int length, const char* bytes) {
  vlog.debug("acquiring primary and clipboard selections");
  text.assign(reinterpret_cast<const unsigned char*>(bytes), length);
  serverHolds.assign(text);
  selectionTime = getServerTime();
  storeCutBuffer(length, bytes);
  ownSelection(XA_PRIMARY, selectionTime);
  ownSelection(atomClipboard(), selectionTime);
}

void TXClipboardWindow::serverTextArrived(int length, const char* bytes) {
  serverHolds.assign(reinterpret_cast<const unsigned char*>(bytes), length);
  selectionTime = getServerTime();
  overtaken = true;
}

bool TXClipboardWindow::selectionRequest(Window requestor, Atom, Atom property, Atom target) {
  writeSelectionProperty(requestor, property, target, text.length(),
                         reinterpret_cast<const char*>(text.data()));
  return true;
}
