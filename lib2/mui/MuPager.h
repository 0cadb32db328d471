/*
 * Declares the pager's shared model: one vector holds each page's element and title, so a single
 * index serves for both and for current. Derived classes add the display by overriding the two
 * empty hooks.
 */
#ifndef LIB2_MUI_MUPAGER_H
#define LIB2_MUI_MUPAGER_H

#include "lib2/mui/MuContainer.h"

#include <vector>

namespace mui {

  // Shows one of its children (pages) at a time.
  class MuPager : public MuContainer {
  public:
    MuPager(MuContainer* parent, const char* name, int style);
    ~MuPager() override;

    static MuPager* create(MuContainer* parent, const char* name, int style);

    MuElement* childAt(int index) override;
    int childCount() override { return static_cast<int>(pages.size()); }
    void addChild(MuElement* element) override;
    void removeChild(MuElement* element) override;
    void layoutChildren() override;
    void destroyChildren() override;

    // Called by setPageTitle once the title is stored, also when the text is the same.
    virtual void pageTitleChanged(int) {}
    // Called by setPage after layout, but not by selectPage, which raises Changed instead.
    virtual void currentPageChanged() {}

    void setPageTitle(MuElement* element, const char* title);
    // The text belongs to the page and lasts until its title is replaced or the page is removed.
    const char* pageTitle(int index) { return isValid(index) ? pages[index].title.get() : nullptr; }
    // The user's choice: raises Changed.
    void selectPage(int index);
    // The program's choice: an invalid index is ignored, no event.
    void setPage(int index);
    int currentPage() const { return current; }
    int getStyle() const { return style; }

    void setSize(MuSize size) override { MuContainer::setSize(size); }
    const char* typeName() override { return "pager"; }
    plat::DString dumpState() override;
    plat::DString dumpItems() override;

  protected:
    struct Page {
      std::unique_ptr<MuElement> element;
      plat::String title;
    };

    bool isValid(int i) const { return i >= 0 && i < static_cast<int>(pages.size()); }

    int style;
    std::vector<Page> pages;
    // Also 0 while there are no pages, so check it with isValid before using it as an index.
    int current = 0;
  };

  // Has to be set before MuPager::create is called, which asserts it.
  typedef MuPager* (*MuPagerFactory)(MuContainer* parent, const char* name, int style);
  extern MuPagerFactory muPagerFactory;

}

#endif
