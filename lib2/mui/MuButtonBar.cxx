/*
 * Builds and manages a row of buttons in a layout. A mask of ids picks the standard buttons from a
 * table that also gives their names and text keys; custom ones are added singly. buttonIds links
 * each element to its id and serves both lookups, while anchor remembers where the next custom
 * button goes.
 */
#include "lib2/mui/MuButtonBar.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/Exception.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/ui/MessageCatalogue.h"

#include <cstring>

namespace {

  const ui::MessageCatalogue texts;

  struct Standard {
    int id;
    const char* name;
    const char* key;
  };

  // In the order setButtons creates them.
  const Standard standard[] = {
    {mui::MuButtonBar::Help, "help", "ui_button_help"},
    {mui::MuButtonBar::Cancel, "cancel", "ui_button_cancel"},
    {mui::MuButtonBar::Apply, "apply", "ui_button_apply"},
    {mui::MuButtonBar::Ok, "ok", "ui_button_ok"},
    {mui::MuButtonBar::Continue, "continue", "ui_button_continue"},
    {mui::MuButtonBar::Save, "save", "ui_button_save"},
    {mui::MuButtonBar::Open, "open", "ui_button_open"},
    {mui::MuButtonBar::Finish, "finish", "ui_button_finish"},
    {mui::MuButtonBar::Back, "back", "ui_button_back"},
    {mui::MuButtonBar::Next, "next", "ui_button_next"},
    {mui::MuButtonBar::No, "no", "ui_button_no"},
    {mui::MuButtonBar::Yes, "yes", "ui_button_yes"},
  };

}

namespace mui {

  MuButtonBar::MuButtonBar(MuContainer* parent_, int buttons, bool setSpecial) : parent(parent_) {
    // A mask carries no name or label, so custom buttons have to come through addButton.
    PLAT_ASSERT(!(buttons & Custom));
    if (MuDialog* dialog = dynamic_cast<MuDialog*>(parent)) {
      frame = MuFrame::create(dialog, "buttons", nullptr, MuFrame::Footer);
      dialog->setPanelPlacement(frame, MuDialog::Footer);
      layout = MuLayout::create(frame, "layout", MuLayout::Horizontal);
    } else {
      layout = MuLayout::create(parent, "buttons", MuLayout::Horizontal);
    }
    spacer = MuStatic::create(layout, "spacer", nullptr, MuStatic::Text);
    // The stretching spacer takes the spare width and so separates the buttons before it from
    // those after it.
    layout->setChildPolicy(spacer, MuLayout::Stretch, 1);
    anchor = spacer;
    setButtons(buttons);
    // Comes after setButtons because it can register only buttons that exist.
    if (setSpecial) setSpecialButtons();
  }

  MuButtonBar::~MuButtonBar() {
    // Destroys whichever element the constructor put directly into the parent; the layout sits
    // inside the frame when there is one.
    if (frame)
      parent->destroyChild(frame);
    else
      parent->destroyChild(layout);
  }

  MuButton* MuButtonBar::addButton(int id, const char* name, const char* label) {
    if (id != Custom) {
      const Standard* s = nullptr;
      for (const Standard& candidate : standard)
        if (candidate.id == id) s = &candidate;
      // An id has to equal one table entry: a combination such as Ok | Cancel (3) matches none.
      if (!s) return nullptr;
      name = s->name;
      label = LOC_TRANSLATE(s->key);
    }
    MuButton* button = MuButton::create(layout, name, label);
    if (id == Help) {
      layout->moveChild(button, MuLayout::Front);
    } else if (id == Custom) {
      // Each custom button goes before the previous one: adding A, then B gives B, A, spacer.
      layout->moveChild(button, MuLayout::Before, anchor);
      anchor = button;
    }
    buttonIds.emplace_back(button, id);
    return button;
  }

  void MuButtonBar::setButtons(int mask) {
    // The entries point at elements destroyed here, so the list is emptied before new buttons are
    // made.
    for (auto& b : buttonIds) layout->destroyChild(b.first);
    buttonIds.clear();
    // Custom buttons went too: the next one goes before the spacer again.
    anchor = spacer;
    for (const Standard& s : standard)
      if (mask & s.id) addButton(s.id);
  }

  MuButton* MuButtonBar::findButton(int id, const char* name) {
    for (auto& b : buttonIds) {
      if (b.second != id) continue;
      // Custom buttons share one id, so the name tells them apart.
      if (id == Custom && textDiffers(b.first->getName(), name)) continue;
      return static_cast<MuButton*>(b.first);
    }
    return nullptr;
  }

  int MuButtonBar::buttonId(MuElement* element) {
    for (auto& b : buttonIds)
      if (b.first == element) return b.second;
    // 0 is no button's id and means the element is not in this bar.
    return 0;
  }

  void MuButtonBar::setSpecialButton(int kind, std::initializer_list<int> ids) {
    // The order of ids is the order of preference; outside a dialog nothing is registered.
    for (int id : ids) {
      MuButton* b = findButton(id);
      if (!b) continue;
      if (MuDialog* dialog = MuDialog::fromElement(layout)) dialog->setSpecialButton(kind, b);
      return;
    }
  }

  void MuButtonBar::setSpecialButtons() {
    // With Yes | No (24), Yes becomes the default button and No the cancel button.
    setSpecialButton(MuDialog::Default, {Ok, Yes, Finish, Continue, Next, Save, Open});
    setSpecialButton(MuDialog::Cancel, {Cancel, No});
  }

}
