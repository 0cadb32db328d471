#ifndef LIB2_MUI_MULIST_H
#define LIB2_MUI_MULIST_H

#include "lib2/mui/MuContainer.h"

#include <initializer_list>
#include <vector>

namespace mui {

  // A table of text rows under columns with ids. The model keeps the cell
  // texts; the back-end shows them.
  class MuList : public MuElement {
  public:
    // Implemented by the list's owner.
    class Callback {
    public:
      virtual ~Callback() {}
      virtual bool isRowSelectable(MuList*, int) { return true; }
      // Drawn on grey with its text only, left out of the content width.
      virtual bool isHeadingRow(MuList*, int) { return false; }
      // True when colour was given.
      virtual bool getCellColour(MuList*, int, int, MuColour*) { return false; }
    };

    struct Column {
      int id;
      int kind;
    };

    MuList(MuContainer* parent, const char* name, int style, Callback* callback)
      : MuElement(parent, name, nullptr), callback(callback), style(style) {}

    static MuList* create(MuContainer* parent, const char* name, int style = 0,
                          Callback* callback = nullptr);

    virtual void setSelected(int row) = 0;
    virtual int getSelected() = 0;
    virtual void addColumn(int id, int kind, const char* title, int width);
    // An index below 0 or past the last row appends.
    virtual void insertRow(int index);
    // An invalid index does nothing.
    virtual void removeRow(int index);
    virtual void clear() { rows.clear(); }
    virtual void setCell(int row, int columnId, const char* text) = 0;
    virtual void scrollTo(int) {}
    virtual int contentWidth() = 0;
    virtual void sortChanged() {}

    // One text per column, in column order.
    void setRowTexts(int row, std::initializer_list<const char*> texts);
    void insertRowTexts(int index, std::initializer_list<const char*> texts);
    int columnIndex(int id) const;

    int rowCount() const { return static_cast<int>(rows.size()); }
    const std::vector<Column>& getColumns() const { return columns; }
    // Null when row or column is invalid.
    const char* cellText(int row, int columnId) const;
    Callback* getCallback() const { return callback; }
    int getStyle() const { return style; }

    const char* typeName() override { return "list"; }
    plat::DString dumpState() override;
    plat::DString dumpItems() override;

  protected:
    // Back-ends keep the model's copy of a cell up to date with this.
    void storeCell(int row, int columnId, const char* text);
    // The cell's index in its row, -1 when row or column is invalid.
    int cellIndex(int row, int columnId) const;

    Callback* callback;
    int style;
    std::vector<Column> columns;
    std::vector<std::vector<plat::String>> rows;
  };

  typedef MuList* (*MuListFactory)(MuContainer* parent, const char* name, int style,
                                   MuList::Callback* callback);
  extern MuListFactory muListFactory;

}

#endif
