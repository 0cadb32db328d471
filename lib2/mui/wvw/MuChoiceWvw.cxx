/*
 * Backs a model choice with a labelled drop-down widget. Items live in the widget alone, so
 * counting, dumping and selecting all go through it. Each change to the items or the text is
 * followed by reapplyCompletion, since the completions are built from the item texts and would
 * otherwise go stale. Value changes return through valueChanged, which the guard silences during
 * setSelected.
 */
#include "lib2/mui/wvw/MuChoiceWvw.h"

#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"

#include <string>
#include <vector>

namespace mui {

  // Style is a pair of bits: 1 gives an editable field, 2 gives completion, and 3 gives both.
  MuChoiceWvw::MuChoiceWvw(MuContainer* parent, const char* name, const char* label, int style)
    : MuLabelled(parent, name, label), widget(label, (style & 1) != 0, false, 255),
      completion((style & 2) != 0), editable((style & 1) != 0) {
    widget.setInputHandler(this);
    widget.setGap(Mui::metrics().labelGap);
    reapplyCompletion();
    setPeer(new MuCommonWvw(&widget));
  }

  MuChoiceWvw::~MuChoiceWvw() {}

  MuChoice* MuChoiceWvw::create(MuContainer* parent, const char* name, const char* label, int style) {
    return new MuChoiceWvw(parent, name, label, style);
  }

  void MuChoiceWvw::setTooltip(const char* text) {
    // An editable field gets no tooltip of its own; the button and the label carry it.
    if (!editable) getChoice()->getField()->setTooltip(text);
    getChoice()->getButton()->setTooltip(text);
    widget.getLabel()->setTooltip(text);
  }

  // One item per line, each ending in a newline; no items give an empty string.
  plat::DString MuChoiceWvw::dumpItems() {
    std::vector<std::string> items;
    getChoice()->getItemDescriptions(items);
    plat::DString s;
    for (const std::string& item : items) s.appendFormat("%s\n", item.c_str());
    return s;
  }

  void MuChoiceWvw::setSelected(int id) {
    // The guard spans both calls, so a selection made by the model is not reported as Changed.
    MuGuard g(guard);
    getChoice()->setSelectedId(id);
    getChoice()->selectAllText();
  }

  int MuChoiceWvw::getSelected() { return getChoice()->getSelectedId(); }

  int MuChoiceWvw::itemCount() {
    std::vector<std::string> items;
    getChoice()->getItemDescriptions(items);
    return static_cast<int>(items.size());
  }

  // Unguarded: a different text reaches the observers.
  void MuChoiceWvw::setText(const char* text) {
    // Null is taken as empty text.
    getChoice()->setText(text ? text : "");
    getChoice()->selectAllText();
    reapplyCompletion();
  }

  plat::String MuChoiceWvw::getText() { return plat::String(getChoice()->getText()); }

  void MuChoiceWvw::setItem(int id, const char* text) {
    getChoice()->addItem(id, text);
    reapplyCompletion();
  }

  void MuChoiceWvw::removeItem(int id) {
    getChoice()->removeItem(id);
    reapplyCompletion();
  }

  void MuChoiceWvw::clear() {
    getChoice()->removeAllItems();
    reapplyCompletion();
  }

  bool MuChoiceWvw::valueChanged(wvw::Widget* w) {
    // The event counts when it comes from the choice itself, not from another part of the labelled
    // widget.
    reportUserChange(this, w, getChoice(), guard);
    return true;
  }

}
