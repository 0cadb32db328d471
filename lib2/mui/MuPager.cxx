/*
 * Keeps an ordered list of owned pages and shows the one at current by hiding all others in
 * layoutChildren. selectPage and setPage both move current and lay out again, but the first raises
 * an event while the second calls a hook for the derived class. Adding or removing a page does not
 * lay out by itself.
 */
#include "lib2/mui/MuPager.h"

#include "lib1/plat/Exception.h"

#include <algorithm>
#include <cstring>

namespace mui {

  MuPagerFactory muPagerFactory = nullptr;

  MuPager::MuPager(MuContainer* parent, const char* name, int style_)
    : MuContainer(parent, name), style(style_) {}

  MuPager::~MuPager() { destroyChildren(); }

  MuPager* MuPager::create(MuContainer* parent, const char* name, int style) {
    PLAT_ASSERT(muPagerFactory);
    return adopt(parent, muPagerFactory(parent, name, style));
  }

  MuElement* MuPager::childAt(int index) { return entryAt(pages, index); }

  void MuPager::addChild(MuElement* element) {
    PLAT_ASSERT(element);
    // The title starts as null, and pageTitle returns null until setPageTitle is called.
    pages.push_back(Page{std::unique_ptr<MuElement>(element), plat::String()});
  }

  void MuPager::removeChild(MuElement* element) {
    auto i = findEntry(pages, element);
    PLAT_ASSERT(i != pages.end());
    int index = static_cast<int>(i - pages.begin());
    // Keeps current on the same page when an earlier one goes: with current 2, removing page 1
    // gives 1. Removing the current page selects the one before it, or the new first page when it
    // was page 0.
    if (current >= index) current = std::max(0, current - 1);
    eraseEntry(pages, i);
  }

  void MuPager::destroyChildren() {
    destroyEntries(pages);
    current = 0;
  }

  void MuPager::layoutChildren() {
    for (int i = 0; i < childCount(); i++) pages[i].element->setShown(i == current);
  }

  void MuPager::setPageTitle(MuElement* element, const char* title) {
    for (size_t i = 0; i < pages.size(); i++) {
      if (pages[i].element.get() != element) continue;
      const char* old = pages[i].title;
      // An equal text leaves the stored string in place, so pointers from pageTitle stay usable;
      // the hook below runs either way.
      if (!old || !title || strcmp(old, title) != 0) pages[i].title = plat::String(title);
      pageTitleChanged(static_cast<int>(i));
      return;
    }
  }

  // Raises Changed even when the page is already current.
  void MuPager::selectPage(int i) {
    PLAT_ASSERT(isValid(i));
    current = i;
    layoutChildren();
    notify(this, Changed);
  }

  void MuPager::setPage(int i) {
    if (!isValid(i)) return;
    current = i;
    layoutChildren();
    currentPageChanged();
  }

  plat::DString MuPager::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Pager\npage %d\n", current);
    return s;
  }

  plat::DString MuPager::dumpItems() {
    plat::DString s;
    for (size_t i = 0; i < pages.size(); i++)
      s.appendFormat("%d:%s\n", static_cast<int>(i), pages[i].title ? pages[i].title.get() : "");
    return s;
  }

}
