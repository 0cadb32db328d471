#ifndef LIB2_MUI_WVW_MULISTWVW_H
#define LIB2_MUI_WVW_MULISTWVW_H

#include "lib1/plat/LinkedPtr.h"
#include "lib2/mui/MuList.h"
#include "lib2/wvw/WTable.h"

namespace qnutil { class NamedImagePixelBuffer; }

namespace mui {

  // A list in a table that draws from the model's cells: icon columns
  // whose cells name images, heading rows across the list, cell colours
  // of the owner. Style 1 shows the titles, 8 keeps the selection when a
  // click misses the rows.
  class MuListWvw : public MuList, public wvw::WTable::Callback, public wvw::WInputHandler {
  public:
    MuListWvw(MuContainer* parent, const char* name, int style, MuList::Callback* callback);
    ~MuListWvw() override;

    static MuList* create(MuContainer* parent, const char* name, int style,
                          MuList::Callback* callback);

    void setSelected(int row) override;
    int getSelected() override;
    void addColumn(int id, int kind, const char* title, int width) override;
    void insertRow(int index) override;
    void removeRow(int index) override;
    void clear() override;
    void setCell(int row, int columnId, const char* text) override;
    void scrollTo(int row) override;
    int contentWidth() override;
    void sortChanged() override;

    const char* getCellText(wvw::WTable* table, int row, int column) override;
    rfb::PixelBuffer* getCellImage(wvw::WTable* table, int row, int column) override;
    bool isRowSelectable(wvw::WTable* table, int row) override;
    bool paintCell(wvw::WTable* table, int row, int column, rfb::FullFramePixelBuffer* pb,
                   const rfb::Rect& r) override;
    bool getCellColour(wvw::WTable* table, int row, int column, wvw::Colour* colour) override;
    void doubleClicked(wvw::WTable* table, int row, int column) override;

    bool activated(wvw::Widget* w) override;
    bool valueChanged(wvw::Widget* w) override;

    wvw::WTable* getTable() { return &table; }

  private:
    bool isHeading(int row);
    // The model's column index for a table column id.
    int checkedColumn(int row, int column);
    void rowsChanged();

    wvw::WTable table;
    // Kept until the next request, so that it outlives the table's drawing.
    plat::LinkedPtr<qnutil::NamedImagePixelBuffer> cellImage;
    bool guard = false;
  };

}

#endif
