#ifndef LIB2_WVW_WCHECKBOX_H
#define LIB2_WVW_WCHECKBOX_H

#include "lib1/plat/LinkedPtr.h"
#include "lib2/wvw/WButton.h"

#include <cstdint>

namespace qnutil { class NamedImagePixelBuffer; }

namespace wvw {

  // A three-state check box: 0 unchecked, 1 checked, 2 indeterminate. The
  // names "WCheck_check" and "WCheck_dot" give the drawn square and round
  // looks; any other name N the images "off-N", "on-N" and "ind-N".
  class WCheckBox : public WButton {
  public:
    WCheckBox(const char* imageSet, int state);
    ~WCheckBox() override;

    bool keyEvent(unsigned keysym, bool down, Widget* w) override;
    bool focusChanged(bool backwards, Widget* w) override;
    bool activated(Widget* w) override;
    bool enabledChanged(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return size; }

    void setChecked(bool checked);
    void setIndeterminate();
    int getState() const { return state; }

  private:
    void setState(int s);

    int state;
    const uint8_t* glyph = nullptr;
    bool round = false;
    plat::LinkedPtr<qnutil::NamedImagePixelBuffer> images[3];
    rfb::Point size;
  };

}

#endif
