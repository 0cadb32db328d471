#ifndef LIB2_MUI_WVW_MUBUTTONWVW_H
#define LIB2_MUI_WVW_MUBUTTONWVW_H

#include "lib2/mui/MuButton.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WInputHandler.h"

#include <memory>
#include <vector>

namespace wvw { class WButton; class WDynamicButton; class WLabel; class Widget; }

namespace mui {

  // A text push button, an image button with one image or with images per
  // state, or a hyperlink; its activation is the element's Activated.
  class MuButtonWvw : public MuButton, public wvw::WInputHandler {
  public:
    // For an image button the label is the image's name.
    MuButtonWvw(MuContainer* parent, const char* name, const char* label, int type, int flags,
                MuSize imageSize);
    ~MuButtonWvw() override;

    static MuButton* create(MuContainer* parent, const char* name, const char* label, int type,
                            int flags, MuSize imageSize);

    int preferredWidth(int height) override;
    int preferredHeight(int width) override;
    void setText(const char* text) override;
    void setFontSize(int points) override;
    void setImage(const char* imageName, MuSize size) override;
    void setImageBorders(MuRect borders) override;

    bool activated(wvw::Widget* w) override;

    wvw::WButton* getWidget() const { return widget.get(); }

  private:
    std::unique_ptr<wvw::WButton> makeWidget(int type, int flags);
    // The label of a text button or hyperlink.
    wvw::WLabel* buttonLabel();
    // The state-image widget of an image button.
    wvw::WDynamicButton* dynamicButton();

    std::unique_ptr<wvw::WButton> widget;
    // The image and label widgets of an image button's states.
    std::vector<std::shared_ptr<wvw::Widget>> held;
    wvw::Style style;
    // The texts of the normal, hover and pressed states, where they exist.
    wvw::WLabel* stateLabels[3] = {nullptr, nullptr, nullptr};
  };

}

#endif
