#include "lib2/mui/wvw/MuPagerWvw.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/wvw/WFrame.h"

namespace mui {

  MuPagerWvw::MuPagerWvw(MuContainer* parent, const char* name, int style_)
    : MuPager(parent, name, style_) {
    if (style == Tabs) {
      tabs.reset(new wvw::WTabSheets);
      tabs->addCallback(this);
      setPeer(new MuCommonWvw(tabs.get()));
      return;
    }
    container.reset(style == Framed ? new wvw::WFrame(false) : new wvw::WLayout(true));
    setPeer(new MuCommonWvw(container.get()));
  }

  // A sheet lets go of its page's widget when it goes: the sheets go
  // before the pages.
  MuPagerWvw::~MuPagerWvw() {
    if (tabs) {
      tabs->removeCallback(this);
      while (tabs->getSheetCount() > 0) tabs->removeSheet(tabs->getSheetCount() - 1);
    } else {
      for (int i = childCount() - 1; i >= 0; i--)
        container->removeChild(MuCommonWvw::widgetOf(childAt(i)));
    }
    destroyChildren();
  }

  MuPager* MuPagerWvw::create(MuContainer* parent, const char* name, int style) {
    return new MuPagerWvw(parent, name, style);
  }

  void MuPagerWvw::addChild(MuElement* element) {
    MuPager::addChild(element);
    // The model's title replaces the name once it is set.
    if (tabs) {
      tabs->insertSheet(element->getName(), MuCommonWvw::widgetOf(element), -1);
      // A page lies in a sheet below the tabs: its position is the pager's.
      static_cast<MuCommonWvw*>(element->getPeer())->measureFrom(tabs.get());
    } else
      container->addChild(MuCommonWvw::widgetOf(element));
    currentPageChanged();
  }

  void MuPagerWvw::removeChild(MuElement* element) {
    int i = 0;
    while (isValid(i) && pages[i].element.get() != element) i++;
    PLAT_ASSERT(isValid(i));
    if (tabs)
      tabs->removeSheet(i);
    else
      container->removeChild(MuCommonWvw::widgetOf(element));
    MuPager::removeChild(element);
    layoutChildren();
    // Tabs that lost their shown sheet show the model's current page.
    if (tabs && childCount() > 0 && tabs->getCurrentSheet() != current) currentPageChanged();
  }

  void MuPagerWvw::layoutChildren() {
    MuPager::layoutChildren();
    if (pages.empty()) return;
    int m = style == Plain ? 0 : Mui::scaled(4) + Mui::metrics().frameMargin;
    if (tabs) {
      tabs->setMargin(m);
      return;
    }
    MuElement* page = pages[current].element.get();
    page->setPosition(MuPoint(m, m));
    page->setSize(MuSize(container->width() - 2 * m, container->height() - 2 * m));
  }

  void MuPagerWvw::pageTitleChanged(int index) {
    if (tabs) tabs->setTabText(index, pageTitle(index));
  }

  void MuPagerWvw::currentPageChanged() {
    MuGuard g(guard);
    if (tabs && isValid(current)) tabs->setCurrentSheet(current);
  }

  bool MuPagerWvw::allowSheetChange(int, int requested) {
    if (!guard && isValid(requested)) selectPage(requested);
    return true;
  }

}
