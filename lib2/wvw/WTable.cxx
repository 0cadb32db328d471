/*
 * Lays out and paints rows of equal height, fetching their contents from the callback during
 * painting rather than storing them. refresh derives the row height, visible row count, automatic
 * column width and scrollbar range that hit testing and painting use, so it must run after a
 * change of size, columns or rowCount. The slider's position is the first visible row. Mouse,
 * wheel and arrow keys end in setSelection, which stores the selection, scrolls to it and
 * announces it through valueChanged.
 */
#include "lib2/wvw/WTable.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib2/qnutil/Font.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace wvw {

  namespace {

    plat::IntParameter doubleClickTime(
      "DoubleClickTime",
      "Maximum time in milliseconds between two mouse button clicks to count as a double click",
      500, true);

    const unsigned XK_Up = 0xff52, XK_Down = 0xff54;

    // Takes dx and dy off each of the opposite sides, so the width drops by 2 * dx.
    rfb::Rect shrink(const rfb::Rect& r, int dx, int dy) {
      return rfb::Rect(r.tl.x + dx, r.tl.y + dy, r.br.x - dx, r.br.y - dy);
    }

  }

  WTable::WTable(Callback* cb, bool header, bool keep)
    : WLayout(true), callback(cb), showHeader(header), keepSelection(keep), scrollbar(false, 1),
      clickTimer(this) {
    addChild(&scrollbar);
    refresh();
  }

  WTable::~WTable() {
    // The timer refers to this table, so it is stopped before the table goes away.
    clickTimer.stop();
    removeChild(&scrollbar);
  }

  void WTable::addColumn(int id, int kind, const char* title, int width,
                         const rfb::Point& imageSize, int alignX, int alignY) {
    rfb::Point image = imageSize == rfb::Point() ? rfb::Point(16, 16) : imageSize;
    // A null title is stored as empty text with hasTitle false, so paint draws no header text for
    // it.
    columns.push_back(Column{id, kind, title ? title : "", title != nullptr, width, image.x,
                             image.y, alignX, alignY});
    refresh();
  }

  void WTable::removeColumn(int id) {
    for (size_t i = 0; i < columns.size(); i++) {
      if (columns[i].id != id) continue;
      // selectedColumn is an index, not an id: with 2 selected, removing column 0 makes it 1, and
      // removing column 2 clears it.
      if (selectedColumn == static_cast<int>(i)) selectedColumn = -1;
      else if (selectedColumn > static_cast<int>(i)) selectedColumn--;
      columns.erase(columns.begin() + static_cast<long>(i));
      break;
    }
    refresh();
  }

  // A width of 0 or more is fixed, 0 included. An automatic image column takes its image width
  // plus the insets, 16 + 4 = 20, and an automatic text column takes the shared width from
  // refresh.
  int WTable::columnWidth(const Column& c) const {
    if (c.width >= 0) return c.width;
    return c.kind == Image ? c.imageWidth + 2 * imageInsetX : autoColumnWidth;
  }

  int WTable::rowAreaRight() const {
    return width() - border - (scrollbarNeeded ? scrollbarWidth : 0);
  }

  int WTable::getSelectedColumnId() const {
    if (selectedColumn < 0 || selectedColumn >= static_cast<int>(columns.size())) return -1;
    return columns[static_cast<size_t>(selectedColumn)].id;
  }

  // One height serves every row: a font height of 14 gives 22, and a 24 pixel image column raises
  // that to 28.
  int WTable::measureRowHeight() {
    int h = getStyle()->font->height + 2 * cellInsetY;
    for (const Column& c : columns)
      if (c.kind == Image) h = std::max(h, c.imageHeight + 2 * imageInsetY);
    return h;
  }

  int WTable::getPreferredHeight(int) {
    int row = measureRowHeight();
    int header = showHeader ? getStyle()->font->height + 2 * cellInsetY : 0;
    return 2 * border + header + std::max(1, rowCount) * row;
  }

  void WTable::refresh() {
    headerHeight = showHeader ? getStyle()->font->height + 2 * cellInsetY : 0;
    rowHeight = measureRowHeight();
    // Counts whole rows only: height 126 with a 22 pixel header and 20 pixel rows gives 100 / 20 =
    // 5. A table too small for its header gets 0.
    visibleRows = std::max(0, (height() - 2 * border - headerHeight) / rowHeight);
    scrollbarNeeded = visibleRows < rowCount;
    int available = width() - 2 * border - (scrollbarNeeded ? scrollbarWidth : 0);
    int automatic = 0;
    for (const Column& c : columns) {
      if (c.kind == Text && c.width < 0) automatic++;
      else available -= columnWidth(c);
    }
    // Automatic text columns share what the others leave: width 304 with a scrollbar leaves 284,
    // and a fixed column of 84 leaves 100 for each of two.
    autoColumnWidth = automatic ? available / automatic : available;
    WSlider* slider = scrollbar.getSlider();
    slider->setPageSize(0, visibleRows);
    // Negative when there is room to spare, which puts the slider at 0. If the list has become
    // shorter, this also pulls the first visible row back into range.
    slider->setMaximum(0, rowCount - visibleRows);
    setChildRect(&scrollbar, rfb::Rect(width() - border - scrollbarWidth, border + headerHeight,
                                       width() - border, height() - border));
    scrollbar.setVisible(scrollbarNeeded);
    invalidate();
  }

  // When this returns false, row and columnId are left unwritten, so callers must test the result
  // before reading them.
  bool WTable::hitTest(const rfb::Point& p, int* row, int* columnId) {
    if (p.x < border || p.y < headerHeight + border || p.x >= rowAreaRight() ||
        p.y >= height() - border)
      return false;
    *row = getFirstVisibleRow() + (p.y - headerHeight - border) / rowHeight;
    *columnId = -1;
    if (*row < 0 || *row >= rowCount) {
      *row = -1;
      return true;
    }
    int x = border;
    for (const Column& c : columns) {
      // The last column starting at or before p.x wins, so the space to the right of the final
      // column belongs to it.
      if (x <= p.x) *columnId = c.id;
      x += columnWidth(c);
    }
    return true;
  }

  void WTable::setSelection(int row, int columnId) {
    if (row == selectedRow && columnId == getSelectedColumnId()) return;
    // A row that is out of range or not selectable clears the selection; the range is tested
    // first, so the callback is asked only about existing rows.
    if (row < 0 || row >= rowCount || !callback->isRowSelectable(this, row)) row = -1;
    selectedRow = row;
    selectedColumn = -1;
    for (size_t i = 0; i < columns.size(); i++) {
      if (columns[i].id == columnId) {
        selectedColumn = static_cast<int>(i);
        break;
      }
    }
    // Does nothing for -1, so clearing the selection does not scroll.
    scrollToRow(row);
    invalidate();
    valueChanged(this);
  }

  // Steps by delta past rows that cannot be selected. delta must not be 0, or an unselectable
  // selected row would loop forever. With nothing selected, a delta of 1 tries row 0 first.
  bool WTable::moveSelection(int delta) {
    int r = selectedRow + delta;
    while (r >= 0 && r < rowCount && !callback->isRowSelectable(this, r)) r += delta;
    if (r < 0) {
      // Brings unselectable rows at the top into view, which the selection itself cannot reach.
      scrollToRow(0);
      return false;
    }
    if (r >= rowCount) return false;
    setSelection(r, getSelectedColumnId());
    return true;
  }

  void WTable::scrollToRow(int row) {
    if (row < 0 || row >= rowCount) return;
    int first = getFirstVisibleRow();
    // Scrolls no further than needed: with rows 0 to 4 visible, row 7 sets position 3 and becomes
    // the last one shown.
    if (row < first) scrollbar.setPosition(row);
    else if (row >= std::min(first + visibleRows, rowCount)) scrollbar.setPosition(row + 1 - visibleRows);
  }

  bool WTable::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (down && (keysym == XK_Up || keysym == XK_Down)) {
      // The key is consumed even when the selection cannot move any further.
      moveSelection(keysym == XK_Up ? -1 : 1);
      return true;
    }
    return WLayout::keyEvent(keysym, down, w);
  }

  bool WTable::buttonDown(int button, Widget* w) {
    // Buttons 3 and 4 move the selection up and down, not just the view; the result is false when
    // no row is left that way.
    if (button == 3) return moveSelection(-1);
    if (button == 4) return moveSelection(1);
    int row, column;
    // A press below the rows gives row -1, which clears the selection unless keepSelection is set.
    if (button == 0 && w == this && hitTest(lastPointer, &row, &column) &&
        (row >= 0 || !keepSelection))
      setSelection(row, column);
    return WLayout::buttonDown(button, w);
  }

  bool WTable::buttonUp(int button, Widget* w) {
    int row, column;
    if (button == 0 && w == this && hitTest(lastPointer, &row, &column)) {
      // A double click is two releases on the same row and column while the timer runs. Stopping
      // it makes a third click start a new pair. Space below the rows counts too, so doubleClicked
      // may receive -1 for both.
      if (clickTimer.isRunning() && row == lastClickRow && column == lastClickColumn) {
        clickTimer.stop();
        callback->doubleClicked(this, row, column);
      } else {
        lastClickRow = row;
        lastClickColumn = column;
        clickTimer.start(doubleClickTime);
        activated(this);
      }
    }
    return WLayout::buttonUp(button, w);
  }

  // The keyboard stays with the table, never its scrollbar's arrows.
  bool WTable::focusChanged(bool backwards, Widget* w) {
    if (w == this) {
      // The focus outline is drawn in paint, so it has to be repainted when the focus changes.
      invalidate();
      return Widget::focusChanged(backwards, w);
    }
    return WLayout::focusChanged(backwards, w);
  }

  bool WTable::valueChanged(Widget* w) {
    // A moved slider means a different first visible row.
    if (w == scrollbar.getSlider()) invalidate();
    return WLayout::valueChanged(w);
  }

  bool WTable::resized(Widget* w) {
    if (w == this) refresh();
    return WLayout::resized(w);
  }

  void WTable::paintRow(rfb::FullFramePixelBuffer* pb, int row, int y, int right) {
    Style* s = getStyle();
    rfb::Rect rowRect(border, y, right, y + rowHeight);
    bool selected = row == selectedRow;
    if (selected) pb->fillRect(rowRect, pixel(pb, s->selectionBackground));
    // The callback may take over the whole row, on top of the selection colour already filled in,
    // before any cell is offered.
    if (callback->paintCell(this, row, -1, pb, rowRect)) return;
    int x = border;
    for (const Column& c : columns) {
      rfb::Rect cell(x, y, x + columnWidth(c), y + rowHeight);
      x = cell.br.x;
      if (callback->paintCell(this, row, c.id, pb, cell)) continue;
      if (c.kind == Image) {
        rfb::PixelBuffer* image = callback->getCellImage(this, row, c.id);
        if (!image) continue;
        rfb::Rect box = shrink(cell, imageInsetX, imageInsetY);
        // An image larger than its column's image size is cropped, not scaled, keeping its top
        // left part.
        rfb::Point drawn(std::min(image->width(), c.imageWidth),
                         std::min(image->height(), c.imageHeight));
        // Alignment 0, 1 or 2 puts none, half or all of the spare space in front: 10 spare pixels
        // give 0, 5 or 10.
        rfb::Point at = box.tl + rfb::Point((box.width() - drawn.x) * c.alignX / 2,
                                            (box.height() - drawn.y) * c.alignY / 2);
        image->applyPixelOp(image->getRect().tl, pb, rfb::Rect(at, at + drawn), rfb::pixelOpOver);
        continue;
      }
      Colour colour = s->text;
      if (selected) colour = s->selectedText;
      else callback->getCellColour(this, row, c.id, &colour);
      const char* text = callback->getCellText(this, row, c.id);
      rfb::Rect inner = shrink(cell, cellInsetX, cellInsetY);
      if (text) s->font->drawTextInRect(pb, text, &inner, pixel(pb, colour), c.alignX, c.alignY, true);
    }
  }

  void WTable::paint(rfb::FullFramePixelBuffer* pb) {
    Style* s = getStyle();
    int w = width(), h = height();
    int right = rowAreaRight();
    if (showHeader) {
      int x = border;
      for (size_t i = 0; i < columns.size(); i++) {
        const Column& c = columns[i];
        int cw = columnWidth(c);
        if (i > 0) {
          // A dark and a light line side by side form the groove between two header cells.
          pb->fillRect(rfb::Rect(x - 1, border, x, border + headerHeight), pixel(pb, s->bevelDark));
          pb->fillRect(rfb::Rect(x, border, x + 1, border + headerHeight), pixel(pb, s->bevelLight));
        }
        rfb::Rect inner = shrink(rfb::Rect(x, border, x + cw, border + headerHeight), cellInsetX,
                                 cellInsetY);
        if (c.hasTitle)
          s->font->drawTextInRect(pb, c.title.c_str(), &inner, pixel(pb, s->text), c.alignX, 0, true);
        x += cw;
      }
    }
    pb->fillRect(rfb::Rect(border, border + headerHeight, right, h - border),
                 pixel(pb, s->fieldBackground));
    int areaHeight = h - 2 * border - headerHeight;
    int first = getFirstVisibleRow();
    // Rounds up, unlike visibleRows, so that a partly visible last row is painted: 110 pixels with
    // 20 pixel rows draw 6.
    int end = std::min(rowCount, first + (areaHeight + rowHeight - 1) / rowHeight);
    // Only rows that reach the buffer's area are asked for.
    rfb::Rect area = pb->getRect();
    int y = border + headerHeight;
    for (int row = first; row < end; row++, y += rowHeight) {
      if (y + rowHeight <= area.tl.y) continue;
      if (y >= area.br.y) break;
      paintRow(pb, row, y, right);
    }
    WLayout::paint(pb);
    // Drawn after the rows, since a partial last row can run into the border.
    pb->drawRect(getRect(), pixel(pb, s->background), border);
    paintBevel(pb, getRect(), true, false);
    if (hasFocus()) paintOutline(pb, getRect(), true);
  }

}
