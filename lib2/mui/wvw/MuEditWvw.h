/*
 * Declares an edit element that puts a wvw label and entry behind the MuEdit interface. Calls go
 * down to the widget member, and the widget's events come back through valueChanged and isValid,
 * which the class implements as input handler and text filter. MuLabelled supplies the label
 * column and reaches the widget through labelled().
 */
#ifndef LIB2_MUI_WVW_MUEDITWVW_H
#define LIB2_MUI_WVW_MUEDITWVW_H

#include "lib2/mui/MuEdit.h"
#include "lib2/mui/wvw/MuLabelled.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLabelText.h"

namespace mui {

  // A labelled single-line entry of at most 256 bytes, plain or hidden.
  class MuEditWvw : public MuLabelled<MuEdit>, public wvw::WInputHandler, public wvw::WText::Filter {
  public:
    MuEditWvw(MuContainer* parent, const char* name, const char* label, int type);
    ~MuEditWvw() override;

    static MuEdit* create(MuContainer* parent, const char* name, const char* label, int type);

    void setTooltip(const char* text) override;
    void setBackground(MuColour colour) override;
    void setText(const char* text) override;
    plat::String getText() override;
    void setSelection(int start, int length) override;
    void getSelection(int* start, int* length) override;
    void setFilter(MuEdit::Filter* filter) override;
    // The limit counts bytes, not characters: a limit of 10 holds five characters that take two
    // bytes each.
    void setMaxLength(int bytes) override { widget.getText()->setMaxLength(bytes); }

    bool valueChanged(wvw::Widget* w) override;
    bool isValid(wvw::WText* field, const char* text, int codePoint) override;

    wvw::WText* getEntry() { return widget.getText(); }

  protected:
    wvw::WLabelWidget* labelled() override { return &widget; }
    void placeholderChanged() override;

  private:
    wvw::WLabelText widget;
    wvw::Style style;
    bool guard = false;
    MuEdit::Filter* filter = nullptr;  // not owned
  };

}

#endif
