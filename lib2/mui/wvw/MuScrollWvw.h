#ifndef LIB2_MUI_WVW_MUSCROLLWVW_H
#define LIB2_MUI_WVW_MUSCROLLWVW_H

#include "lib2/mui/MuScroll.h"
#include "lib2/mui/wvw/MuContainerWvw.h"
#include "lib2/mui/wvw/WBgLayout.h"
#include "lib2/wvw/WScrollView.h"

namespace mui {

  // A scroll view in a background layout; style 1 scrolls vertically, 2
  // horizontally, 4 draws a border. The child sits in a content layout
  // inside its margin.
  class MuScrollWvw : public MuContainerWvw<MuScroll> {
  public:
    enum { Vertical = 1, Horizontal = 2, Border = 4 };

    MuScrollWvw(MuContainer* parent, const char* name, int style);
    ~MuScrollWvw() override;

    static MuScroll* create(MuContainer* parent, const char* name, int style);

    int preferredWidth(int height) override;
    int preferredHeight(int width) override;
    void setBackground(MuColour colour) override;
    void layoutChildren() override;

    wvw::WScrollView* getView() { return &view; }
    wvw::WLayout* getContent() { return &content; }

  protected:
    wvw::WLayout* holder() override { return &content; }

  private:
    int border() const { return (style & Border) ? 2 : 0; }
    // The width (across) or height for the other size.
    int preferredExtent(bool across, int other);

    wvw::WBgLayout outer;
    wvw::WLayout content{true};
    wvw::WScrollView view{15};
  };

}

#endif
