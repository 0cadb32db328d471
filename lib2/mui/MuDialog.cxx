/*
 * Implements the root of an element tree, a top-level window that stacks header panels from the
 * top and footer panels from the bottom and leaves body panels the room between. The real window
 * comes from a factory that has to be installed before create is called. Return and Escape go from
 * handleKey to the key callback and then to the button stored for that key. MuDialogBanner builds
 * a header panel in a dialog and lays the dialog out again whenever its message changes.
 */
#include "lib2/mui/MuDialog.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "lib2/rfb/Keysyms.h"

#include <algorithm>

namespace {

  // Only ever counts up here, so the index of a destroyed dialog is not given to a later one.
  int dialogCount = 0;

  class ExceptButtons : public mui::MuDialog::MoveCallback {
  public:
    // The cast also matches classes derived from MuButton. A null element casts to null, so a
    // point over no element allows the move.
    bool canMoveFrom(mui::MuDialog*, mui::MuElement* element, mui::MuPoint) override {
      return !dynamic_cast<mui::MuButton*>(element);
    }
  };

}

namespace mui {

  MuDialogFactory muDialogFactory = nullptr;

  MuDialog::MuDialog(const char* name, const char*, MuSize size, uint32_t flags,
                     MuDialog* parentDialog_, void*)
    : MuContainer(nullptr, name), index(dialogCount++), dialogFlags(flags), height(size.height),
      margin(Mui::metrics().dialogMargin), parentDialog(parentDialog_) {
    // This runs before the constructor body of a derived back-end class, so a virtual call made
    // from the registration would not reach the back-end's overrides.
    Mui::instance()->registerDialog(this, true);
  }

  MuDialog::~MuDialog() {
    // Each child's destructor climbs to this dialog to call forgetElement, so the children go
    // while the dialog is still whole and registered.
    destroyChildren();
    Mui::instance()->registerDialog(this, false);
  }

  MuDialog* MuDialog::create(const char* name, const char* title, MuSize size, uint32_t flags,
                             MuDialog* parentDialog, void* parentNative) {
    PLAT_ASSERT(muDialogFactory);
    return muDialogFactory(name, title, size, flags, parentDialog, parentNative);
  }

  MuDialog* MuDialog::fromElement(MuElement* element) {
    PLAT_ASSERT(element);
    while (element->getParent()) element = element->getParent();
    // Null when the topmost element is not a dialog, as in a tree that is not attached to one.
    return dynamic_cast<MuDialog*>(element);
  }

  void MuDialog::setSpecialButton(int kind, MuElement* element) {
    // Other kinds are ignored, which keeps the index inside the two-entry array. The pointer does
    // not own the button; forgetElement clears it when the button is destroyed.
    if (kind == Default || kind == Cancel) special[kind] = element;
  }

  MuElement* MuDialog::childAt(int i) { return entryAt(panels, i); }

  void MuDialog::addChild(MuElement* element) {
    PLAT_ASSERT(element);
    // The dialog owns the element from here on. A header or footer needs a setPanelPlacement call
    // afterwards.
    panels.push_back(Panel{std::unique_ptr<MuElement>(element), Body});
  }

  void MuDialog::removeChild(MuElement* element) {
    auto i = findEntry(panels, element);
    // An element that is not a panel is ignored, whereas MuLayout::removeChild treats that as
    // fatal.
    if (i != panels.end()) eraseEntry(panels, i);
  }

  void MuDialog::forgetElement(MuElement* element) {
    for (MuElement*& s : special)
      if (s == element) s = nullptr;
  }

  void MuDialog::destroyChildren() { destroyEntries(panels); }

  void MuDialog::setPanelPlacement(MuElement* element, int placement) {
    auto i = findEntry(panels, element);
    PLAT_ASSERT(i != panels.end());
    i->placement = placement;
  }

  // With height 300, a header of 40, a footer of 50 and a margin of 10, top becomes 40 and bottom
  // 250, so a body is placed at y 50 with height 190.
  void MuDialog::layoutChildren() {
    MuSize size = getSize();
    int w = size.width, h = size.height;
    if (w == 0 || h == 0) return;
    int top = 0, bottom = h;
    for (Panel& p : panels) {
      if (!p.element->isShown() || (p.placement != Header && p.placement != Footer)) continue;
      int ph = p.element->preferredHeight(w);
      int y = top;
      if (p.placement == Header) {
        top += ph;
      } else {
        // Footers grow upwards, so the first footer in panel order is the lowest one.
        bottom -= ph;
        y = bottom;
      }
      p.element->setPosition(MuPoint(0, y));
      p.element->setSize(MuSize(w, ph));
    }
    // Bodies need a second pass because top and bottom are final only after every header and
    // footer has been counted, wherever they stand in the list.
    for (Panel& p : panels) {
      if (!p.element->isShown() || p.placement != Body) continue;
      p.element->setPosition(MuPoint(margin, top + margin));
      p.element->setSize(MuSize(w - 2 * margin, bottom - top - 2 * margin));
    }
  }

  // Sets the height to the sum of the shown panels and keeps the width. At width 400 with margin
  // 10, a header of 40 and a body preferring 120 at width 380 give 40 + 140 = 180. With FixedSize
  // alone the body counts as the height given to the constructor, without added margins.
  void MuDialog::fitHeight() {
    if (!(dialogFlags & (FixedSize | SizeFromContent))) return;
    int w = getSize().width;
    int total = 0;
    for (Panel& p : panels) {
      if (!p.element->isShown()) continue;
      if (p.placement == Header || p.placement == Footer)
        total += p.element->preferredHeight(w);
      else if (p.placement == Body)
        total += (dialogFlags & SizeFromContent)
                   ? p.element->preferredHeight(w - 2 * margin) + 2 * margin
                   : height;
    }
    setSize(MuSize(w, total));
  }

  void MuDialog::setPosition(MuPoint position) {
    // Lets isPositioned tell a dialog that was placed explicitly from one that never was.
    positioned = true;
    MuContainer::setPosition(position);
  }

  void MuDialog::updateLayout() {
    layoutChildren();
    fitHeight();
  }

  bool MuDialog::close() {
    if (dialogFlags & DisableClose) return false;
    // Observers hear of the request while the dialog is still shown. It is used again right after,
    // so an observer must not delete it from within the event.
    notify(this, CloseRequest);
    setShown(false);
    return true;
  }

  // Writes *which only when it returns true; for other keys the caller's variable stays as it was.
  bool MuDialog::keyToSpecialButton(uint32_t key, int* which) {
    switch (rfb::canonicalKeysym(key)) {
    case 0xFF0D:
      *which = Default;
      return true;
    case 0xFF1B:
      *which = Cancel;
      return true;
    default:
      return false;
    }
  }

  bool MuDialog::pressSpecialButton(int which) {
    // The callback comes first and can consume the key even when no button is set.
    if (keyCallback && keyCallback->handleAction(which, this)) return true;
    MuElement* button = (which == Default || which == Cancel) ? special[which] : nullptr;
    // Either flag, Disabled or Locked, blocks the key, and false tells the caller that it was not
    // used.
    if (!button || button->getFlags() != 0) return false;
    // Takes the same route as any element event: the button's own observers first, then those of
    // each ancestor up to the dialog.
    button->notify(button, Activated);
    return true;
  }

  bool MuDialog::handleKey(uint32_t key) {
    int which;
    return keyToSpecialButton(key, &which) && pressSpecialButton(which);
  }

  std::shared_ptr<MuDialog::MoveCallback> MuDialog::moveExceptButtons() {
    return std::make_shared<ExceptButtons>();
  }

  plat::DString MuDialog::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Dialog\ndlgindex %d\nfixedsize %d\ndisableclose %d\nnohide %d\nmodal %d\n",
                   index, (dialogFlags & FixedSize) ? 1 : 0, (dialogFlags & DisableClose) ? 1 : 0,
                   (dialogFlags & NoHide) ? 1 : 0, (dialogFlags & (Modal | AppModal)) ? 1 : 0);
    return s;
  }

  MuDialogBanner::MuDialogBanner(MuDialog* dialog_, const char* name, bool headerStyle)
    : dialog(dialog_) {
    frame = MuFrame::create(dialog, name, nullptr, headerStyle ? MuFrame::Header : MuFrame::Plain);
    // New panels start as Body, and setPanelPlacement asserts that the frame is already a panel,
    // so this has to follow the creation.
    dialog->setPanelPlacement(frame, MuDialog::Header);
    frame->setMargin(Mui::scaled(18), Mui::scaled(10));
    vertLayout = MuLayout::create(frame, "vertLayout", MuLayout::Vertical);
    vertLayout->spacing = 0;
    layout = MuLayout::create(vertLayout, "layout", MuLayout::Horizontal);
    textFrame = MuFrame::create(layout, "textFrame", nullptr, MuFrame::Plain);
    textFrame->setMargin(0, 0);
    // The text gets the stretch weight, so it takes the width left over beside the logo.
    layout->setChildPolicy(textFrame, MuLayout::Stretch | MuLayout::Centre, 1);
    text = MuStatic::create(textFrame, "text", nullptr, MuStatic::Heading);
    logo = MuImage::create(layout, "logo", nullptr, MuSize());
    layout->setChildPolicy(logo, MuLayout::Centre, 0);
  }

  // The dialog owns the frame and everything in it, so the banner must be deleted before its
  // dialog.
  MuDialogBanner::~MuDialogBanner() { dialog->destroyChild(frame); }

  void MuDialogBanner::setMessage(const char* message, const char* imageName, MuSize size) {
    frame->setBackground(MuColour{255, 255, 255});
    text->setText(message, false, false);
    if (imageName) logo->setImage(imageName, size);
    // A hidden logo takes no width and no spacing in the row, which leaves the whole row to the
    // text.
    logo->setShown(imageName != nullptr);
    // A different text or image can change the header's preferred height, which moves the panels
    // below it.
    dialog->updateLayout();
  }

}
