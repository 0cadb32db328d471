/*
 * Backs a model text field, plain or password, with a labelled entry widget. Text and selection
 * are kept in the entry, and typed changes come back through valueChanged unless setText holds the
 * guard. The element also stands between the entry and the model's filter, so the filter sees the
 * element and not the widget.
 */
#include "lib2/mui/wvw/MuEditWvw.h"

#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"

#include <algorithm>
#include <cstdlib>

namespace mui {

  // The style starts as a copy of the entry's own, so setBackground can recolour this field
  // without touching others.
  MuEditWvw::MuEditWvw(MuContainer* parent, const char* name, const char* label, int type_)
    : MuLabelled(parent, name, label, type_), widget(label, 256),
      style(*widget.getText()->getStyle()) {
    widget.setInputHandler(this);
    widget.setGap(Mui::metrics().labelGap);
    if (type == Password) {
      getEntry()->password = true;
      getEntry()->invalidate();
    }
    getEntry()->setStyle(&style);
    setPeer(new MuCommonWvw(&widget));
  }

  MuEditWvw::~MuEditWvw() {}

  MuEdit* MuEditWvw::create(MuContainer* parent, const char* name, const char* label, int type) {
    return new MuEditWvw(parent, name, label, type);
  }

  void MuEditWvw::setTooltip(const char* text) {
    getEntry()->setTooltip(text);
    widget.getLabel()->setTooltip(text);
  }

  void MuEditWvw::setBackground(MuColour c) {
    style.fieldBackground = wvw::Colour(c.red, c.green, c.blue);
    getEntry()->invalidate();
  }

  void MuEditWvw::setText(const char* text) {
    MuGuard g(guard);
    getEntry()->setText(text, true);
  }

  void MuEditWvw::placeholderChanged() { getEntry()->setPlaceholder(placeholder); }

  plat::String MuEditWvw::getText() { return plat::String(getEntry()->getText()); }

  // A negative start collapses the selection at the cursor. Otherwise start and length become
  // start and end: 2 and 3 select from 2 to 5, while a negative length passes -1 as the end.
  void MuEditWvw::setSelection(int start, int length) {
    wvw::WText* e = getEntry();
    if (start < 0) {
      e->setSelection(e->getCursor(), e->getCursor());
      e->invalidate();
      return;
    }
    e->setSelection(start, length < 0 ? -1 : start + length);
  }

  void MuEditWvw::getSelection(int* start, int* length) {
    wvw::WText* e = getEntry();
    int cursor = e->getCursor(), selection = e->getSelectionLength();
    // The selection length is signed relative to the cursor: a cursor at 5 with length -3 gives
    // start 2 and length 3. Either pointer may be null.
    if (start) *start = std::min(cursor, cursor + selection);
    if (length) *length = abs(selection);
  }

  void MuEditWvw::setFilter(MuEdit::Filter* f) {
    filter = f;
    // The entry asks this element, whose isValid accepts everything while the model's filter is
    // null.
    getEntry()->filter = this;
  }

  bool MuEditWvw::isValid(wvw::WText*, const char* text, int) {
    return !filter || filter->accept(this, text);
  }

  bool MuEditWvw::valueChanged(wvw::Widget* w) {
    reportUserChange(this, w, getEntry(), guard);
    return true;
  }

}
