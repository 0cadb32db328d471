#ifndef LIB2_MUI_WVW_MUSTATICWVW_H
#define LIB2_MUI_WVW_MUSTATICWVW_H

#include "lib2/mui/MuStatic.h"
#include "lib2/wvw/Style.h"

#include <memory>

namespace wvw { class WLabelMarkedUp; class Widget; }

namespace mui {

  // A static text shown literally, wrapped or shortened with an ellipsis,
  // or for a horizontal line a two-pixel etched rule.
  class MuStaticWvw : public MuStatic {
  public:
    MuStaticWvw(MuContainer* parent, const char* name, const char* text, int type);
    ~MuStaticWvw() override;

    static MuStatic* create(MuContainer* parent, const char* name, const char* text, int type);

    void setSize(MuSize size) override;
    void setText(const char* text, bool bold = false, bool noWrap = false) override;
    void setTextColour(MuColour colour) override;
    void setFontSize(int points) override;

    // Shortens a no-wrap left-aligned text to the label's width less 8,
    // always from the element's whole text.
    void fitText();

    wvw::WLabelMarkedUp* getLabelWidget() const { return label.get(); }

  private:
    std::unique_ptr<wvw::Widget> rule;
    std::unique_ptr<wvw::WLabelMarkedUp> label;
    wvw::Style style;
  };

}

#endif
