/*
 * Shows the rows of a MuList in a wvw table. Changes go to the model first, then the table is
 * refreshed and asks for texts, images, colours and heading rows through the table callback
 * methods. Questions about a row or cell are passed on to the owner's callback, which may be null.
 * Events of the table leave as notifications, except for a selection set from code.
 */
#include "lib2/mui/wvw/MuListWvw.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/qnutil/Font.h"
#include "lib2/qnutil/NamedImagePixelBuffer.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace {

  plat::LogWriter vlog("MuListWvw");

  const wvw::Colour headingGrey(224, 224, 224);
  // The table's horizontal cell margin.
  const int cellMargin = 4;

}

namespace mui {

  MuListWvw::MuListWvw(MuContainer* parent, const char* name, int style_, MuList::Callback* callback_)
    : MuList(parent, name, style_, callback_), table(this, (style_ & 1) != 0, (style_ & 8) != 0) {
    table.setInputHandler(this);
    setPeer(new MuCommonWvw(&table));
  }

  MuListWvw::~MuListWvw() { cellImage.reset(); }

  MuList* MuListWvw::create(MuContainer* parent, const char* name, int style,
                            MuList::Callback* callback) {
    return new MuListWvw(parent, name, style, callback);
  }

  void MuListWvw::setSelected(int row) {
    // While the guard is held, valueChanged does not notify, so a selection made by the program is
    // not reported as the user's.
    MuGuard g(guard);
    table.setSelection(row, -1);
  }

  int MuListWvw::getSelected() { return table.selectedRow; }

  void MuListWvw::addColumn(int id, int kind, const char* title, int width) {
    // The model is given -1 as the width; the width asked for goes to the table alone. A kind
    // other than 0 makes an icon column.
    MuList::addColumn(id, kind, title, -1);
    int icon = Mui::metrics().listIconSize;
    table.addColumn(id, kind ? wvw::WTable::Image : wvw::WTable::Text, title, width,
                    rfb::Point(icon, icon), 0, 1);
  }

  void MuListWvw::rowsChanged() {
    // The table holds its own copy of the count, so a change in the number of rows has to pass
    // through here, after the model has changed.
    table.rowCount = rowCount();
    table.refresh();
  }

  void MuListWvw::insertRow(int index) {
    MuList::insertRow(index);
    rowsChanged();
  }

  void MuListWvw::removeRow(int index) {
    MuList::removeRow(index);
    rowsChanged();
  }

  void MuListWvw::clear() {
    MuList::clear();
    rowsChanged();
  }

  void MuListWvw::setCell(int row, int columnId, const char* text) {
    int col = columnIndex(columnId);
    PLAT_ASSERT(col >= 0);
    PLAT_ASSERT(row >= 0 && row < rowCount());
    // Only a text that differs is stored, but the table is refreshed either way.
    if (textDiffers(cellText(row, columnId), text)) storeCell(row, columnId, text);
    table.refresh();
  }

  void MuListWvw::scrollTo(int row) { table.scrollToRow(row); }

  void MuListWvw::sortChanged() { table.refresh(); }

  bool MuListWvw::isHeading(int row) { return callback && callback->isHeadingRow(this, row); }

  // Starts from 20 and adds the icon size plus 4 for an icon column, or the widest cell plus 4 on
  // both sides for a text column. With 16 pixel icons and a widest text of 100 that is 20 + 20 +
  // 108 = 148. Heading rows are left out because they are drawn across the columns, and the column
  // titles are not measured.
  int MuListWvw::contentWidth() {
    qnutil::Font* font = table.getStyle()->font;
    int width = 20;
    for (const Column& c : columns) {
      if (c.kind) {
        width += Mui::metrics().listIconSize + 4;
        continue;
      }
      int widest = 0;
      for (int row = 0; row < rowCount(); row++) {
        if (isHeading(row)) continue;
        const char* text = cellText(row, c.id);
        widest = std::max(widest, font->textWidth(text ? text : "") + 2 * cellMargin);
      }
      width += widest;
    }
    return width;
  }

  // The column is an id, not an index. Both callers want only the checks and then read the cell by
  // the id.
  int MuListWvw::checkedColumn(int row, int column) {
    PLAT_ASSERT(row >= 0 && row < rowCount());
    int col = columnIndex(column);
    PLAT_ASSERT(col >= 0 && col < (int)columns.size());
    return col;
  }

  const char* MuListWvw::getCellText(wvw::WTable*, int row, int column) {
    checkedColumn(row, column);
    return cellText(row, column);
  }

  rfb::PixelBuffer* MuListWvw::getCellImage(wvw::WTable*, int row, int column) {
    checkedColumn(row, column);
    const char* name = cellText(row, column);
    int icon = Mui::metrics().listIconSize;
    cellImage = qnutil::NamedImagePixelBuffer::get(name ? name : "", rfb::Point(icon, icon));
    return cellImage.get();
  }

  bool MuListWvw::isRowSelectable(wvw::WTable*, int row) {
    // Without a callback every row can be selected.
    return !callback || callback->isRowSelectable(this, row);
  }

  bool MuListWvw::paintCell(wvw::WTable*, int row, int, rfb::FullFramePixelBuffer* pb,
                            const rfb::Rect& r) {
    // The row is checked before isHeading, so the owner is asked only about rows the model has.
    // False means that nothing was painted here.
    if (row < 0 || row >= rowCount() || !isHeading(row)) return false;
    pb->fillRect(r, wvw::pixelFromColour(headingGrey, pb));
    // The heading's text is the row's first stored cell, whichever column is being painted; a row
    // without cells gets just the grey.
    const char* text = rows[row].empty() ? nullptr : rows[row][0].get();
    if (text) {
      rfb::Point pen(r.tl.x + 6, r.tl.y + 4);
      MuiWvw::instance()->headingFont()->drawText(pb, text, &pen,
                                                  wvw::pixelFromColour(table.getStyle()->text, pb));
    }
    return true;
  }

  bool MuListWvw::getCellColour(wvw::WTable*, int row, int column, wvw::Colour* colour) {
    MuColour c;
    // False, with the colour left untouched, when there is no callback or it has no colour for the
    // cell.
    if (!callback || !callback->getCellColour(this, row, column, &c)) return false;
    *colour = wvw::Colour(c.red, c.green, c.blue);
    return true;
  }

  void MuListWvw::doubleClicked(wvw::WTable*, int, int) { notify(this, RowActivated); }

  bool MuListWvw::activated(wvw::Widget* w) {
    if (w == &table) notify(this, Activated);
    return false;
  }

  bool MuListWvw::valueChanged(wvw::Widget* w) {
    if (w == &table && !guard) notify(this, Changed);
    return false;
  }

}
