#ifndef LIB2_MUI_WVW_MUCHECKWVW_H
#define LIB2_MUI_WVW_MUCHECKWVW_H

#include "lib2/mui/MuCheck.h"
#include "lib2/wvw/WInputHandler.h"

#include <memory>

namespace wvw { class WCheckBox; class WLabelCheckBoxHK; }

namespace mui {

  // A check box or radio button before its label.
  class MuCheckWvw : public MuCheck, public wvw::WInputHandler {
  public:
    // Without an image set: "WCheck_dot" for radio buttons, else "WCheck_check".
    MuCheckWvw(MuContainer* parent, const char* name, const char* label, int type,
               MuElement* groupWith, const char* imageSet = nullptr);
    ~MuCheckWvw() override;

    static MuCheck* create(MuContainer* parent, const char* name, const char* label, int type,
                           MuElement* groupWith);

    void setTooltip(const char* text) override;
    void setChecked(bool checked) override;
    bool isChecked() override;
    void setIndeterminate(bool indeterminate) override;
    bool isIndeterminate() override;

    bool valueChanged(wvw::Widget* w) override;

    wvw::WLabelCheckBoxHK* getWidget() const { return widget.get(); }
    wvw::WCheckBox* getBox() const;

  private:
    std::unique_ptr<wvw::WLabelCheckBoxHK> widget;
    bool guard = false;
    // The box also reports its pressed look as a value change: only a new
    // state counts.
    int state = 0;
  };

}

#endif
