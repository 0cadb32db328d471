#ifndef LIB2_UI_WFILELIST_H
#define LIB2_UI_WFILELIST_H

#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "lib2/wvw/WButton.h"

#include <string>
#include <vector>

// The names of one directory in columns from top to bottom, then left to
// right, so that a scroll view around it scrolls sideways. Entries come from
// an item getter; clicks, keys and selection changes go to the owner.
class WFileList : public wvw::WButton, public plat::Timer::Callback {
public:
  struct Item {
    plat::String name;
    bool directory = false;
    bool selected = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // The name, with "/" after a directory's.
    plat::String label() const;
    // ".." first, then byte order of the names.
    bool precedes(const Item& other) const;
  };

  class Callback {
  public:
    virtual ~Callback() {}
    virtual void itemActivated(WFileList* list, Item* item) = 0;
    virtual void selectionChanged(WFileList* list, Item* item) = 0;
  };

  class ItemGetter {
  public:
    virtual ~ItemGetter() {}
    virtual void beginListing() = 0;
    // The next name and whether it is a directory; false at the end.
    virtual bool nextItem(plat::String* name, bool* directory) = 0;
  };

  explicit WFileList(Callback* owner);
  ~WFileList() override;

  bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override;
  bool focusChanged(bool backwards, wvw::Widget* w) override;
  bool activated(wvw::Widget* w) override;
  void paint(rfb::FullFramePixelBuffer* pb) override;
  rfb::Point getPreferredSize() override { return rfb::Point(width(), height()); }
  bool timerExpired(plat::Timer* timer) override;

  // beginListing's exception leaves the list as it was.
  void load(ItemGetter* getter);
  Item* selectByName(const char* text, bool prefix);
  void selectPrevious();
  void selectNext();
  void selectRange(Item* a, Item* b);
  void clearSelection();
  // The selected names joined with ";"; null when none is selected.
  plat::String selectedNames() const;
  Item* firstSelected();
  Item* itemAt(const rfb::Point& p);
  void setMinWidth(int w);
  void setHeight(int h, bool wholeRows);

  const std::vector<Item>& getItems() const { return entries; }

  bool multiSelect = false;

private:
  void layoutItems();
  void selectOnly(Item* item);
  void report(Item* item);
  Item* step(int delta);

  Callback* owner;
  std::string typeAhead;
  std::vector<Item> entries;
  plat::Timer clickTimer;
  plat::Timer typeAheadTimer;
  bool clickPending = false;
  int minWidth = 0;
  Item* anchor = nullptr;
};

#endif
