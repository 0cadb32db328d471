/*
 * Holds a table's texts as rows of nullable strings and leaves showing them to a derived class
 * obtained through muListFactory. Texts enter through setCell, which the derived class implements,
 * and storeCell puts them into rows, where cellText and dumpItems read them. Column ids are turned
 * into positions by columnIndex, so columns have to be added before the rows that use them.
 */
#include "lib2/mui/MuList.h"

#include "lib1/plat/Exception.h"

namespace mui {

  MuListFactory muListFactory = nullptr;

  MuList* MuList::create(MuContainer* parent, const char* name, int style, Callback* callback) {
    PLAT_ASSERT(muListFactory);
    return MuContainer::adopt(parent, muListFactory(parent, name, style, callback));
  }

  void MuList::addColumn(int id, int kind, const char*, int) { columns.push_back(Column{id, kind}); }

  // The row gets as many null cells as there are columns now; a column added later has no cell in
  // it.
  void MuList::insertRow(int index) {
    if (index < 0 || index >= rowCount()) index = rowCount();
    rows.insert(rows.begin() + index, std::vector<plat::String>(columns.size()));
  }

  void MuList::removeRow(int index) {
    if (index >= 0 && index < rowCount()) rows.erase(rows.begin() + index);
  }

  void MuList::setRowTexts(int row, std::initializer_list<const char*> texts) {
    size_t i = 0;
    for (const char* t : texts) {
      // Surplus texts are dropped; with fewer texts than columns the remaining cells stay as they
      // are.
      if (i >= columns.size()) break;
      setCell(row, columns[i++].id, t);
    }
  }

  void MuList::insertRowTexts(int index, std::initializer_list<const char*> texts) {
    // Resolved here as well as in insertRow, because setRowTexts needs the real row: with 3 rows,
    // -1 becomes 3.
    if (index < 0 || index >= rowCount()) index = rowCount();
    insertRow(index);
    setRowTexts(index, texts);
  }

  int MuList::columnIndex(int id) const {
    for (size_t i = 0; i < columns.size(); i++)
      if (columns[i].id == id) return static_cast<int>(i);
    return -1;
  }

  int MuList::cellIndex(int row, int columnId) const {
    int c = columnIndex(columnId);
    // The row's own width is checked too, since a row older than the last column is shorter than
    // columns.
    bool valid = row >= 0 && row < rowCount() && c >= 0 && c < static_cast<int>(rows[row].size());
    return valid ? c : -1;
  }

  const char* MuList::cellText(int row, int columnId) const {
    int c = cellIndex(row, columnId);
    return c < 0 ? nullptr : rows[row][c].get();
  }

  void MuList::storeCell(int row, int columnId, const char* text) {
    int c = cellIndex(row, columnId);
    if (c >= 0) rows[row][c] = plat::String(text);
  }

  plat::DString MuList::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element List\nvalue %d\n", getSelected());
    return s;
  }

  plat::DString MuList::dumpItems() {
    plat::DString s;
    for (int r = 0; r < rowCount(); r++) {
      s.appendFormat("%d:", r);
      for (size_t c = 0; c < rows[r].size(); c++)
        s.appendFormat("%s\"%s\"", c ? "|" : "", rows[r][c] ? rows[r][c].get() : "");
      s.append("\n");
    }
    return s;
  }

}
