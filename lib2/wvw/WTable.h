#ifndef LIB2_WVW_WTABLE_H
#define LIB2_WVW_WTABLE_H

#include "lib1/plat/Timer.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WScrollbar.h"

#include <string>
#include <vector>

namespace rfb { class PixelBuffer; }

namespace wvw {

  // A multi-column list whose rows its owner supplies through a callback:
  // one selected row, a header of titles, a scrollbar when the rows do not
  // fit, selection by mouse, arrow keys and wheel, and double clicks.
  class WTable : public WLayout, public plat::Timer::Callback {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // Owned by the callback.
      virtual const char* getCellText(WTable* table, int row, int column) = 0;
      virtual rfb::PixelBuffer* getCellImage(WTable*, int, int) { return nullptr; }
      virtual bool isRowSelectable(WTable*, int) { return true; }
      // column -1: the whole row. True when the callback painted it.
      virtual bool paintCell(WTable*, int, int, rfb::FullFramePixelBuffer*, const rfb::Rect&) {
        return false;
      }
      virtual bool getCellColour(WTable*, int, int, Colour*) { return false; }
      virtual void doubleClicked(WTable*, int, int) {}
    };

    enum Kind { Text = 0, Image = 1 };

    WTable(Callback* callback, bool showHeader, bool keepSelection);
    ~WTable() override;

    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool valueChanged(Widget* w) override;
    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    bool canTakeFocus() override { return enabled && visible; }
    // Room for every row (one at least) and the header, without scrolling.
    int getPreferredHeight(int width) override;
    bool timerExpired(plat::Timer*) override { return false; }

    // width < 0: automatic; imageSize (0, 0) means 16 x 16.
    void addColumn(int id, int kind, const char* title, int width,
                   const rfb::Point& imageSize = rfb::Point(), int alignX = 0, int alignY = 1);
    void removeColumn(int id);
    void refresh();
    void setSelection(int row, int columnId);
    bool moveSelection(int delta);
    void scrollToRow(int row);
    // Whether p lies in the row area; row and column -1 below the rows.
    bool hitTest(const rfb::Point& p, int* row, int* columnId);

    int getSelectedColumnId() const;
    int getFirstVisibleRow() const { return scrollbar.getPosition(); }
    int getVisibleRows() const { return visibleRows; }
    int getRowHeight() const { return rowHeight; }
    int getAutoColumnWidth() const { return autoColumnWidth; }
    WScrollbar* getScrollbar() { return &scrollbar; }

    int rowCount = 0;  // the owner writes it, then calls refresh
    int selectedRow = -1;

  private:
    struct Column {
      int id, kind;
      std::string title;
      bool hasTitle;
      int width, imageWidth, imageHeight, alignX, alignY;
    };
    int columnWidth(const Column& c) const;
    int measureRowHeight();
    int rowAreaRight() const;
    void paintRow(rfb::FullFramePixelBuffer* pb, int row, int y, int right);

    Callback* callback;  // not owned
    std::vector<Column> columns;
    bool showHeader, keepSelection;
    WScrollbar scrollbar;
    int selectedColumn = -1;
    int rowHeight = 0, headerHeight = 0, autoColumnWidth = 0, visibleRows = 0;
    bool scrollbarNeeded = false;
    const int scrollbarWidth = 16, border = 2;
    const int cellInsetX = 4, cellInsetY = 4, imageInsetX = 2, imageInsetY = 2;
    plat::Timer clickTimer;
    int lastClickRow = -1, lastClickColumn = -1;
  };

}

#endif
