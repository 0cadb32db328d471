#ifndef LIB2_MUI_WVW_MUFRAMEWVW_H
#define LIB2_MUI_WVW_MUFRAMEWVW_H

#include "lib2/mui/MuFrame.h"
#include "lib2/mui/wvw/MuContainerWvw.h"

#include <memory>

namespace wvw { class WBgLayout; }

namespace mui {

  // A titled frame is a panel; the other types a background layout with
  // their line or border.
  class MuFrameWvw : public MuContainerWvw<MuFrame> {
  public:
    MuFrameWvw(MuContainer* parent, const char* name, const char* title, int type);
    ~MuFrameWvw() override;

    static MuFrame* create(MuContainer* parent, const char* name, const char* title, int type);

    int preferredWidth(int height) override;
    int preferredHeight(int width) override;
    void setBackground(MuColour colour) override;
    void layoutChildren() override;

  protected:
    wvw::WLayout* holder() override { return widget.get(); }

  private:
    // The border width.
    int border() const;

    std::unique_ptr<wvw::WLayout> widget;
    wvw::WBgLayout* bg = nullptr;  // the widget, for types other than titled
    int titleHeight;
  };

}

#endif
