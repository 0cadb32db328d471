#ifndef LIB2_MUI_WVW_MUPAGERWVW_H
#define LIB2_MUI_WVW_MUPAGERWVW_H

#include "lib2/mui/MuPager.h"
#include "lib2/wvw/WTabSheets.h"

#include <memory>

namespace mui {

  // Pages under tabs (style 0), in a frame without tabs (1) or in a plain
  // layout (2), where the page is picked from outside.
  class MuPagerWvw : public MuPager, public wvw::WTabSheets::Callback {
  public:
    enum { Tabs = 0, Framed = 1, Plain = 2 };

    MuPagerWvw(MuContainer* parent, const char* name, int style);
    ~MuPagerWvw() override;

    static MuPager* create(MuContainer* parent, const char* name, int style);

    void addChild(MuElement* element) override;
    void removeChild(MuElement* element) override;
    void layoutChildren() override;
    void pageTitleChanged(int index) override;
    void currentPageChanged() override;

    bool allowSheetChange(int current, int requested) override;

    wvw::WTabSheets* getTabs() const { return tabs.get(); }

  private:
    std::unique_ptr<wvw::WTabSheets> tabs;
    std::unique_ptr<wvw::WLayout> container;
    bool guard = false;
  };

}

#endif
