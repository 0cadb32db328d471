/*
 * Implements the base node of the element tree, which passes display work to its back-end peer and
 * answers with zero or false while it has none. Events start at one element and climb through the
 * parents, so an observer on a dialog hears of everything below it. Enabling and locking share one
 * flag word, and the peer is enabled only when that word is zero.
 */
#include "lib2/mui/MuElement.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/plat/FileConfig.h"

#include <algorithm>

namespace {

  // Read by the widget back-end only.
  plat::BoolParameter debugLayout("_DebugLayout", "", false);

}

namespace mui {

  // RowActivated and TakeFocus fall into the default case and are dropped unless a subclass
  // overrides this method.
  void MuObserver::notify(MuElement* element, int event) {
    switch (event) {
    case MuElement::Changed:
      changed(element);
      break;
    case MuElement::Activated:
      activated(element);
      break;
    case MuElement::CloseRequest:
      // The source may be any element, so the handler is given the dialog at the top of its tree.
      closed(MuDialog::fromElement(element));
      break;
    default:
      break;
    }
  }

  MuElement::MuElement(MuElement* parent_, const char* name_, const char* label_)
    : label(label_), name(name_), parent(parent_) {}

  MuElement::~MuElement() {
    // The peer goes first, while the element's own members and its parent link are still there for
    // it.
    peer.reset();
    // Keys must not press a button that is gone.
    if (parent)
      if (MuDialog* dialog = MuDialog::fromElement(this)) dialog->forgetElement(this);
  }

  void MuElement::setShown(bool shown) {
    if (peer) peer->setShown(shown);
  }

  bool MuElement::isShown() { return peer && peer->isShown(); }

  bool MuElement::isLocked() { return flags & Locked; }

  void MuElement::setFocus() {
    if (peer) peer->setFocus();
    // The dialog is told even if the element has no peer.
    if (MuDialog* dialog = MuDialog::fromElement(this)) dialog->focusChanged(this);
  }

  bool MuElement::hasFocus() { return peer && peer->hasFocus(); }

  void MuElement::setTooltip(const char* text) {
    if (peer) peer->setTooltip(text);
  }

  void MuElement::setSize(MuSize size) {
    if (peer) peer->setSize(size);
  }

  MuSize MuElement::getSize() { return peer ? peer->getSize() : MuSize(); }

  void MuElement::setPosition(MuPoint position) {
    if (peer) peer->setPosition(position);
  }

  MuPoint MuElement::getPosition() { return peer ? peer->getPosition() : MuPoint(); }

  MuPoint MuElement::getPositionInDialog() {
    // The sum climbs by recursion, so the topmost element cannot use this version and needs an
    // override.
    PLAT_ASSERT(parent);
    return parent->getPositionInDialog() + getPosition();
  }

  int MuElement::preferredWidth(int height) { return peer ? peer->preferredWidth(height) : 0; }

  int MuElement::preferredHeight(int width) { return peer ? peer->preferredHeight(width) : 0; }

  int MuElement::labelWidth() { return preferredWidth(1); }

  const char* MuElement::typeName() { return "element"; }

  plat::DString MuElement::dumpState() {
    MuPoint pos = getPosition();
    MuSize size = getSize();
    plat::DString s;
    s.appendFormat("shown %d\nenabled %d\nlocked %d\npos %d,%d\nsize %d,%d\n", isShown() ? 1 : 0,
                   (flags & Disabled) ? 0 : 1, (flags & Locked) ? 1 : 0, pos.x, pos.y, size.width,
                   size.height);
    if (label) s.appendFormat("label %s\n", escaped(label).get());
    return s;
  }

  // A plain element has no children: a null path means the element itself, and any other path
  // finds nothing.
  MuElement* MuElement::findChild(const char* path) { return path ? nullptr : this; }

  // Disabled and Locked are independent. With both set flags is 3; enabling leaves 2, so the peer
  // stays disabled until the lock is lifted too.
  void MuElement::setFlag(uint32_t bit, bool on) {
    flags = on ? (flags | bit) : (flags & ~bit);
    if (peer) peer->setEnabled(flags == 0);
    // Runs after the flags and the peer are updated, so overrides see the new state.
    stateChanged();
  }

  void MuElement::setEnabled(bool enabled) { setFlag(Disabled, !enabled); }

  void MuElement::setLocked(bool locked) { setFlag(Locked, locked); }

  // An element counts as visible only if it and all its ancestors are shown, so hiding a dialog
  // makes its whole tree invisible.
  bool MuElement::isVisible() {
    if (parent && !parent->isVisible()) return false;
    return isShown();
  }

  void MuElement::addObserver(MuObserver* observer, bool add) {
    if (add)
      observers.push_back(observer);
    else
      observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
  }

  void MuElement::notify(MuElement* source, int event) {
    // A copy: an observer may stop observing while it is told.
    std::vector<MuObserver*> told(observers);
    // An observer removed during this round is still called from the copy, so it has to stay alive
    // until the round ends. This element must survive too, as its parent is read next.
    for (MuObserver* o : told) o->notify(source, event);
    if (parent) parent->notify(source, event);
  }

  // A frame "banner" directly in a dialog gives "banner", and its child "text" gives
  // "banner.text"; the dialog's own name is left out.
  plat::String MuElement::getPath() {
    if (!parent) return plat::String();
    plat::String above = parent->getPath();
    plat::DString path;
    if (above) path.appendFormat("%s.", above.get());
    path.append(name ? name.get() : "");
    return path.release();
  }

  plat::String escaped(const char* text) { return plat::FileConfig::escapeValue(text ? text : ""); }

}
