#ifndef LIB2_WVW_WCHOICE_H
#define LIB2_WVW_WCHOICE_H

#include "lib2/wvw/WChoiceButton.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WMenuItem.h"
#include "lib2/wvw/WRootMenu.h"
#include "lib2/wvw/WTextAutocomplete.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wvw {

  // A drop-down list: a text field with completion, an arrow and a menu of
  // items keyed by id. The current item is the one whose text the field
  // shows; the list opens with it highlighted. Up and Down step by id and
  // stop at the ends; Alt+Down opens the list.
  class WChoice : public WLayout {
  public:
    WChoice(Widget* owner, bool editable, bool caseSensitive, int maxLength);
    ~WChoice() override;

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool activated(Widget* w) override;
    bool buttonDown(int button, Widget* w) override;
    bool resized(Widget* w) override;
    rfb::Point getPreferredSize() override;
    void setEnabled(bool enabled) override;

    const char* getText() const { return field.getText(); }
    void setText(const char* text);
    void selectAllText();
    // -1 when the text is no item's.
    int getSelectedId() const;
    void setSelectedId(int id);
    void selectTextOrId(const char* text, int id);
    // The id stepped to (the same at an end), -1 without items.
    int selectAdjacent(bool forward);
    void addItem(int id, const char* text);
    void removeItem(int id);
    void removeAllItems();
    // "id:text" per item, in id order.
    void getItemDescriptions(std::vector<std::string>& out) const;
    void setCompletion(bool on);

    WTextAutocomplete* getField() { return &field; }
    WChoiceButton* getButton() { return &button; }
    WRootMenu* getMenu() { return &menu; }

  private:
    static const char* textOf(const WMenuItem* item);
    WMenuItem* itemOf(Widget* w) const;
    void openMenu();
    // The list's first item after index from, stepping by step, that can
    // be highlighted; null past the end.
    WMenuItem* menuItemAfter(int from, int step) const;
    // A key pressed while the list is open.
    void menuKey(unsigned keysym);

    Widget* owner;  // kept for the owner, not used
    bool caseSensitive;
    bool editable;
    WTextAutocomplete field;
    WRootMenu menu;
    WChoiceButton button;
    std::map<int, std::unique_ptr<WMenuItem>> items;
  };

}

#endif
