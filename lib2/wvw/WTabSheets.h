#ifndef LIB2_WVW_WTABSHEETS_H
#define LIB2_WVW_WTABSHEETS_H

#include "lib2/wvw/WArrowButton.h"
#include "lib2/wvw/WCanvas.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WSheet.h"
#include "lib2/wvw/WTab.h"

#include <memory>
#include <vector>

namespace wvw {

  // Pages under a row of tabs; arrows scroll the row when the tabs do not
  // fit, Control+Tab and Control+Shift+Tab step through the pages, and
  // callbacks may refuse a change of page.
  class WTabSheets : public WLayout {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // -1: none.
      virtual bool allowSheetChange(int current, int requested) = 0;
    };

    WTabSheets();
    ~WTabSheets() override;

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool activated(Widget* w) override;
    bool resized(Widget* w) override;
    rfb::Point getPreferredSize() override;

    // index -1 appends; the new sheet's index.
    int insertSheet(const char* title, Widget* content, int index = -1);
    void removeSheet(int index);
    // -1 shows none.
    void setCurrentSheet(int index);
    void setTabText(int index, const char* text);
    void setMargin(int pixels);
    int getCurrentSheet() const { return currentSheet; }
    int getSheetCount() const { return static_cast<int>(sheets.size()); }
    WSheet* getSheet(int index);
    WTab* getTab(int index);
    rfb::Point getContentPosition();
    void addCallback(Callback* callback) { callbacks.push_back(callback); }
    void removeCallback(Callback* callback);
    void layoutTabs();

    int getTabOffset() const { return tabOffset; }
    bool areArrowsShown() const { return arrowsShown; }
    WArrowButton* getLeftArrow() { return &leftArrow; }
    WArrowButton* getRightArrow() { return &rightArrow; }

  private:
    int tabsWidthBefore(size_t index) const;

    std::vector<std::unique_ptr<WTab>> tabs;
    std::vector<std::unique_ptr<WSheet>> sheets;
    int currentSheet = -1;
    int tabOffset = 0;
    bool arrowsShown = false;
    WArrowButton leftArrow, rightArrow;
    WCanvas tabStrip;
    std::vector<Callback*> callbacks;  // not owned
  };

}

#endif
