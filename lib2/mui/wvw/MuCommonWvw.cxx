/*
 * Carries the model's generic requests (visibility, focus, size, position) over to the single
 * widget behind an element, and holds helpers the value controls share. The peer does not own the
 * widget, so it must not be used once the element has freed it.
 */
#include "lib2/mui/wvw/MuCommonWvw.h"

#include "lib1/plat/Exception.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/Widget.h"

namespace mui {

  void MuCommonWvw::setShown(bool shown) { widget->setVisible(shown); }

  bool MuCommonWvw::isShown() { return widget->isVisible(); }

  void MuCommonWvw::setEnabled(bool enabled) { widget->setEnabled(enabled); }

  void MuCommonWvw::setFocus() { widget->takeFocus(); }

  bool MuCommonWvw::hasFocus() { return widget->hasFocus(); }

  void MuCommonWvw::setTooltip(const char* text) { widget->setTooltip(text); }

  void MuCommonWvw::setSize(MuSize size) { widget->setSize(size.width, size.height); }

  MuSize MuCommonWvw::getSize() { return MuSize(widget->width(), widget->height()); }

  // The height is ignored; elements whose width depends on it compute their own.
  int MuCommonWvw::preferredWidth(int) { return widget->getPreferredWidth(); }

  int MuCommonWvw::preferredHeight(int width) { return widget->getPreferredHeight(width); }

  void MuCommonWvw::setPosition(MuPoint p) { widget->setPosition(rfb::Point(p.x, p.y)); }

  // Without an origin this is the position in the widget's own layout. With one, the layouts in
  // between are added: a page at (5, 5) in a sheet at (0, 20) below the origin gives (5, 25).
  MuPoint MuCommonWvw::getPosition() {
    rfb::Point p = widget->getPosition();
    // A layout between that is not in the ancestor (a hidden page's
    // sheet) ends the sum.
    for (wvw::WLayout* l = widget->getParentLayout(); origin && l && l != origin && l->getParentLayout();
         l = l->getParentLayout())
      p = p + l->getPosition();
    return MuPoint(p.x, p.y);
  }

  wvw::Widget* MuCommonWvw::widgetOf(MuElement* element) {
    PLAT_ASSERT(element);
    // The cast relies on the element's peer being a MuCommonWvw; an element without a peer fails
    // the check below.
    MuCommonWvw* c = static_cast<MuCommonWvw*>(element->getPeer());
    PLAT_ASSERT(c);
    return c->widget;
  }

  bool reportUserChange(MuElement* element, wvw::Widget* source, wvw::Widget* control, bool guarded) {
    if (source != control) return false;
    // The guard suppresses the notification but not the result, which says only whether the source
    // matched.
    if (!guarded) element->notify(element, MuElement::Changed);
    return true;
  }

  plat::String withoutMnemonics(const char* text) {
    // Stripping edits the buffer in place, hence the copy; null becomes an empty string.
    plat::String copy(text ? text : "");
    plat::stripMnemonic(copy.buf(), nullptr);
    return copy;
  }

}
